#pragma once
// The home screen of the editor: three actions, "play" (browse published games), "mine" (the user's own
// games) and "make" (a new game). Each click dispatches an event of that name.
#include <memory>
#include <string>
#include <vector>

#include "app/EditorPort.hpp"
#include "platform/display/Sprite.hpp"

// The actions' event names (PLAY, MINE, MAKE) are the menu screen's.
class HomeScreen : public MenuScreen {
 public:
  static constexpr double ICON_SIZE = 120;
  static constexpr double ICON_GAP = 40;

  static std::shared_ptr<HomeScreen> create();
  HomeScreen();  // use create()

  // Centres the row of icons on the logical stage (RunState::WIDTH x RunState::HEIGHT).
  void updateLayout() override;

  const std::vector<std::shared_ptr<platform::display::Sprite>>& icons() const { return icons_; }

 private:
  void build();
  std::shared_ptr<platform::display::Sprite> makeIcon(const std::string& action, const std::string& caption);
  std::vector<std::shared_ptr<platform::display::Sprite>> icons_;
};
