/*
 * Builds the focus event, passing the type and both flags to the base and moving the related
 * object in, which saves a second reference count change.
 */
#include "platform/events/FocusEvent.hpp"

#include "platform/display/InteractiveObject.hpp"

namespace platform::events {

FocusEvent::FocusEvent(std::string type, bool bubbles, bool cancelable,
                       std::shared_ptr<display::InteractiveObject> relatedObject, bool shiftKey, std::uint32_t keyCode)
    : Event(std::move(type), bubbles, cancelable),
      relatedObject_(std::move(relatedObject)),
      shiftKey_(shiftKey),
      keyCode_(keyCode) {}

}  // namespace platform::events
