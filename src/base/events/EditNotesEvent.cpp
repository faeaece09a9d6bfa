/*
 * Builds an edit-notes event that has a fixed type and no payload, and copies it through
 * cloneEvent.
 */
#include "base/events/EditNotesEvent.hpp"

namespace events {

EditNotesEvent::EditNotesEvent(bool bubbles, bool cancelable)
    : Event(EDIT_NOTES, bubbles, cancelable) {}

std::shared_ptr<platform::events::Event> EditNotesEvent::clone() const { return platform::events::cloneEvent(*this); }

}  // namespace events
