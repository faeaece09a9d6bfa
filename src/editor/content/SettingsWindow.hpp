#pragma once
// The game's settings window, opened by the toolbar's Settings button: 331 x 370, titled "Game Settings". Its
// rows are still to come.
#include <memory>

#include "editor/content/TitledWindow.hpp"

namespace ui {

class SettingsWindow : public TitledWindow {
 public:
  static constexpr double WINDOW_WIDTH = 331;
  static constexpr double WINDOW_HEIGHT = 370;
  static std::shared_ptr<SettingsWindow> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, double xpos, double ypos) {
    return makeTitledWindow<SettingsWindow>(parent, xpos, ypos);
  }
  SettingsWindow() : TitledWindow(WINDOW_WIDTH, WINDOW_HEIGHT, "Game Settings") {}  // use create()
};

}  // namespace ui
