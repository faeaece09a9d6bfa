/*
 * Copies the key data into the event as given: neither code is derived from the other, and
 * keyLocation is not checked against its range.
 */
#include "platform/events/KeyboardEvent.hpp"

namespace platform::events {

KeyboardEvent::KeyboardEvent(std::string type, bool bubbles, bool cancelable, std::uint32_t charCode,
                             std::uint32_t keyCode, std::uint32_t keyLocation, bool ctrlKey, bool altKey,
                             bool shiftKey)
    : Event(std::move(type), bubbles, cancelable),
      charCode_(charCode),
      keyCode_(keyCode),
      keyLocation_(keyLocation),
      ctrlKey_(ctrlKey),
      altKey_(altKey),
      shiftKey_(shiftKey) {}

}  // namespace platform::events
