#pragma once
// The browser of published games (all of them, or the user's own). Picking a game dispatches
// "loadGame" with its id; the pages of game buttons fill it once the games pages exist.
#include <cstdint>
#include <memory>

#include "app/EditorPort.hpp"
#include "platform/display/Sprite.hpp"

namespace platform::events {
class Event;
}

namespace ui::playgames {

class PlayGamesScreen : public MenuScreen {
 public:
  static std::shared_ptr<PlayGamesScreen> create(bool mine);
  PlayGamesScreen() = default;  // use create()

  bool mine = false;
  bool get_active() const { return active_; }

  // Starts the browser: mouse and frame listeners.
  void setup() override;
  // Stops it and releases its pages.
  void cleanup() override;
  // What a game button calls: dispatches "loadGame" with the id.
  void selectGame(std::int32_t gameId);

 private:
  void onEnterFrame(platform::events::Event& event);
  void onMouseWheel(platform::events::Event& event);
  bool active_ = false;
  double scroll_ = 0;        // carousel position, in pages
  double scrollTarget_ = 0;  // where the wheel asked it to go
};

}  // namespace ui::playgames
