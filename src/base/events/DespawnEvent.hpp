/*
 * Declares an event that shares ownership of the entity it reports, so the entity object outlives
 * its removal while the event is held.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/events/Event.hpp"

namespace platform::dynamic {
template <class T>
class PropertyTable;
}
namespace core {
class Entity;
}

namespace events {

// An entity has left the game.
class DespawnEvent : public platform::events::Event {
 public:
  // Starts with a capital, unlike SpawnEvent's "spawned"; use the constants rather than retyping
  // the strings.
  static constexpr const char* DESPAWNED = "Despawned";

  explicit DespawnEvent(std::shared_ptr<core::Entity> entity, bool bubbles = false, bool cancelable = false);

  std::shared_ptr<platform::events::Event> clone() const override;

  std::shared_ptr<core::Entity> entity;
};

}  // namespace events
