#include "platform/net/ProgressEvent.hpp"

namespace platform::net {

ProgressEvent::ProgressEvent(std::string type, bool bubbles, bool cancelable, double bytesLoaded, double bytesTotal)
    : Event(std::move(type), bubbles, cancelable), bytesLoaded_(bytesLoaded), bytesTotal_(bytesTotal) {}

std::string ProgressEvent::toString() const {
  return "[ProgressEvent type=\"" + get_type() +
         "\" bytesLoaded=" + std::to_string(static_cast<long long>(bytesLoaded_)) +
         " bytesTotal=" + std::to_string(static_cast<long long>(bytesTotal_)) + "]";
}

}  // namespace platform::net
