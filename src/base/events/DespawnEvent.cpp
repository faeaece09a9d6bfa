/*
 * Builds the despawn event around an entity; the type is fixed, while the caller picks the
 * bubbling and cancelling flags.
 */
#include "base/events/DespawnEvent.hpp"

namespace events {

DespawnEvent::DespawnEvent(std::shared_ptr<core::Entity> entity, bool bubbles, bool cancelable)
    : Event(DESPAWNED, bubbles, cancelable), entity(std::move(entity)) {}

std::shared_ptr<platform::events::Event> DespawnEvent::clone() const { return platform::events::cloneEvent(*this); }

}  // namespace events
