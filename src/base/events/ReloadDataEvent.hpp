/*
 * Declares one event class for two reloads, level and game, which differ only in their type
 * string.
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

// The game's or a level's properties have been reloaded.
class ReloadDataEvent : public platform::events::Event {
 public:
  static constexpr const char* LEVEL_RELOAD_COMPLETE = "levelReloadComplete";
  static constexpr const char* GAME_RELOAD_COMPLETE = "gameReloadComplete";

  // The type has no default and isn't checked, so pass one of the two constants above.
  explicit ReloadDataEvent(std::string type, bool bubbles = false, bool cancelable = false);

  std::shared_ptr<platform::events::Event> clone() const override;
};

}  // namespace events
