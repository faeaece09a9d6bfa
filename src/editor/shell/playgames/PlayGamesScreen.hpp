#pragma once
// The carousel of published games (everyone's, or the user's own): three games pages side by side that the user
// drags left and right with the mouse; after a release the strip glides on, slowed by friction, and stops at
// either end. A click on a game, when the strip is not moving from a drag, fades the carousel out and passes the
// page's "loadGame" on.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/EditorPort.hpp"

namespace platform::display {
class Shape;
class Stage;
}  // namespace platform::display
namespace platform::events {
class Event;
}

namespace ui::playgames {

class PlayGamesPage;

class PlayGamesScreen : public MenuScreen {
 public:
  static constexpr std::int32_t PAGES = 3;
  static constexpr std::int32_t FINAL_PAD_WIDTH = 200;

  static std::shared_ptr<PlayGamesScreen> create(bool mine);
  PlayGamesScreen() = default;  // use create()

  // The stage's press, release and frame listeners: call it once the carousel is on the stage.
  void setup() override;
  // Takes the stage's listeners away again and cleans up the pages.
  void cleanup() override;
  void addPage(std::int32_t index, bool mine);

  void tick();
  void onMouseDown();
  void onMouseUp();
  void loadGame(platform::events::Event& event);
  // What the games loaded so far cover.
  std::int32_t get_loadedWidth() const;

  std::vector<std::shared_ptr<PlayGamesPage>> pages;
  bool mine = false;
  std::int32_t margin = 60;
  double velocity = 0;
  double friction = 0.95;
  double startX = 0;
  double startT = 0;
  bool dragging = false;
  std::int32_t holdFrames = 0;
  bool loadable = true;
  std::shared_ptr<platform::display::Shape> finalPad;

 private:
  void build();
  std::int32_t totalGames() const;
  std::weak_ptr<platform::display::Stage> stage_;  // the one setup listened on
};

}  // namespace ui::playgames
