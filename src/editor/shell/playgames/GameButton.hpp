#pragma once
// A published game's thumbnail and label on a games page; a click announces the game with "loadGame".
#include <cstdint>
#include <memory>

#include "platform/display/Sprite.hpp"

namespace platform::events {
class Event;
}

namespace ui::playgames {

class GameButton : public platform::display::Sprite {
 public:
  static std::shared_ptr<GameButton> create(std::int32_t gameId);
  explicit GameButton(std::int32_t gameId) : gameId(gameId) {}  // use create()

  void loadGame(platform::events::Event& event);

  std::int32_t gameId;
};

}  // namespace ui::playgames
