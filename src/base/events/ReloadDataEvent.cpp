/*
 * Builds a reload event from a caller-supplied type, which is its only sign of what was reloaded.
 */
#include "base/events/ReloadDataEvent.hpp"

namespace events {

ReloadDataEvent::ReloadDataEvent(std::string type, bool bubbles, bool cancelable)
    : Event(std::move(type), bubbles, cancelable) {}

std::shared_ptr<platform::events::Event> ReloadDataEvent::clone() const { return platform::events::cloneEvent(*this); }

}  // namespace events
