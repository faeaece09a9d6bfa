/*
 * Builds a pointer event from its local position, modifiers, button state and delta. The stage
 * position is not a parameter: it starts at (0, 0) until the sender calls set_stageX and
 * set_stageY.
 */
#include "platform/events/MouseEvent.hpp"

#include "platform/display/InteractiveObject.hpp"

namespace platform::events {

MouseEvent::MouseEvent(std::string type, bool bubbles, bool cancelable, double localX, double localY,
                       std::shared_ptr<display::InteractiveObject> relatedObject, bool ctrlKey, bool altKey,
                       bool shiftKey, bool buttonDown, int delta)
    : Event(std::move(type), bubbles, cancelable),
      localX_(localX),
      localY_(localY),
      relatedObject_(std::move(relatedObject)),
      ctrlKey_(ctrlKey),
      altKey_(altKey),
      shiftKey_(shiftKey),
      buttonDown_(buttonDown),
      delta_(delta) {}

}  // namespace platform::events
