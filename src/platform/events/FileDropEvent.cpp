/*
 * Moves the given paths into the event without counting them against MAX_FILES.
 */
#include "platform/events/FileDropEvent.hpp"

namespace platform::events {

FileDropEvent::FileDropEvent(std::string type, std::vector<std::string> files)
    : Event(std::move(type), false, false), files_(std::move(files)) {}

}  // namespace platform::events
