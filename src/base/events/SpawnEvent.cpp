/*
 * Builds the spawn event around an entity with a fixed type and moves the caller's shared pointer
 * into the event.
 */
#include "base/events/SpawnEvent.hpp"

namespace events {

SpawnEvent::SpawnEvent(std::shared_ptr<core::Entity> entity, bool bubbles, bool cancelable)
    : Event(SPAWNED, bubbles, cancelable), entity(std::move(entity)) {}

std::shared_ptr<platform::events::Event> SpawnEvent::clone() const { return platform::events::cloneEvent(*this); }

}  // namespace events
