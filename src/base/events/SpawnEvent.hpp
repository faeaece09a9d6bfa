/*
 * Declares an event that shares ownership of the entity it announces, so a listener can keep using
 * the entity through a held event.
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

// An entity has come into being at run time.
class SpawnEvent : public platform::events::Event {
 public:
  // All lower case, whereas DespawnEvent's type begins with a capital.
  static constexpr const char* SPAWNED = "spawned";

  explicit SpawnEvent(std::shared_ptr<core::Entity> entity, bool bubbles = false, bool cancelable = false);

  std::shared_ptr<platform::events::Event> clone() const override;

  std::shared_ptr<core::Entity> entity;
};

}  // namespace events
