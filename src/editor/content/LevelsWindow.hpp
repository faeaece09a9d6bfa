#pragma once
// The window of the game's levels, opened by the toolbar's Game Levels button: 466 x 330, titled
// "Game Levels". Its rows of levels are still to come.
#include <memory>

#include "editor/content/TitledWindow.hpp"

namespace ui {

class LevelsWindow : public TitledWindow {
 public:
  static constexpr double WINDOW_W = 466;
  static constexpr double WINDOW_H = 330;
  static std::shared_ptr<LevelsWindow> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, double xpos, double ypos) {
    return makeTitledWindow<LevelsWindow>(parent, xpos, ypos);
  }
  LevelsWindow() : TitledWindow(WINDOW_W, WINDOW_H, "Game Levels") {}  // use create()
};

}  // namespace ui
