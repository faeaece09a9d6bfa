/*
 * Builds the status event and its printed form, which shows type and status but not the reply URL.
 */
#include "platform/net/HTTPStatusEvent.hpp"

namespace platform::net {

HTTPStatusEvent::HTTPStatusEvent(std::string type, bool bubbles, bool cancelable, int status)
    : Event(std::move(type), bubbles, cancelable), status_(status) {}

std::string HTTPStatusEvent::toString() const {
  return "[HTTPStatusEvent type=\"" + get_type() + "\" status=" + std::to_string(status_) + "]";
}

}  // namespace platform::net
