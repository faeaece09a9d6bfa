/*
 * Builds the text event, moving the text in and passing both flags on.
 */
#include "platform/events/TextEvent.hpp"

namespace platform::events {

TextEvent::TextEvent(std::string type, bool bubbles, bool cancelable, std::string text)
    : Event(std::move(type), bubbles, cancelable), text_(std::move(text)) {}

}  // namespace platform::events
