/*
 * Builds the mode-change event, whose type and flags are all fixed, and copies it through
 * cloneEvent.
 */
#include "base/events/ModeChangedEvent.hpp"

namespace events {

ModeChangedEvent::ModeChangedEvent()
    : Event(MODE_CHANGED, false, false) {}

std::shared_ptr<platform::events::Event> ModeChangedEvent::clone() const { return platform::events::cloneEvent(*this); }

}  // namespace events
