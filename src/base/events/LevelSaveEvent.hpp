#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/events/Event.hpp"

namespace platform::dynamic {
template <class T>
class PropertyTable;
}
namespace game {
class Level;
}

namespace events {

// The web API has confirmed the save of a level.
class LevelSaveEvent : public platform::events::Event {
 public:
  static constexpr const char* LEVEL_SAVED = "levelSaved";
  // A plain event on the level: its save was refused for want of the right, failed, or got no id back.
  static constexpr const char* LEVEL_SAVE_FAILED = "levelSaveFailed";

  explicit LevelSaveEvent(std::shared_ptr<game::Level> level, bool bubbles = false, bool cancelable = false);

  std::shared_ptr<platform::events::Event> clone() const override;

  std::shared_ptr<game::Level> level;
};

}  // namespace events
