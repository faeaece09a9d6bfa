/*
 * Declares one event class for several kinds of entity class change, told apart only by the type
 * string, since no payload says which class was affected.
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

namespace events {

// An entity class changed: behaviours, physics, bitmap, bounds or game layer.
class EntityClassEvent : public platform::events::Event {
 public:
  static constexpr const char* BEHAVIORS_ADDED = "addBehaviors";
  static constexpr const char* GLOBAL_CHANGED = "globalChanged";
  static constexpr const char* PHYSICS_CHANGED = "physicsChanged";
  static constexpr const char* BITMAP_CHANGED = "bitmapChanged";
  static constexpr const char* BITMAP_BOUNDS_CHANGED = "bitmapBoundsChanged";
  static constexpr const char* GAME_LAYER_REMOVED = "gameLayerRemoved";
  static constexpr const char* GAME_LAYER_ADDED = "gameLayerAdded";

  // Takes any string and doesn't check it against the constants above, so a misspelt type still
  // compiles and builds an event.
  explicit EntityClassEvent(std::string type, bool bubbles = false, bool cancelable = false);

  std::shared_ptr<platform::events::Event> clone() const override;
};

}  // namespace events
