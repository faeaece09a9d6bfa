#pragma once
// The home screen of the editor: three actions, "play" (browse published games), "mine" (the user's own
// games) and "make" (a new game). Each click dispatches an event of that name.
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Sprite.hpp"

class HomeScreen : public platform::display::Sprite {
 public:
  static constexpr const char* PLAY = "play";
  static constexpr const char* MINE = "mine";
  static constexpr const char* MAKE = "make";
  static constexpr double ICON_SIZE = 120;
  static constexpr double ICON_GAP = 40;

  static std::shared_ptr<HomeScreen> create();
  HomeScreen();  // use create()

  // Centres the row of icons on the logical stage (RunState::WIDTH x RunState::HEIGHT).
  void updateLayout();

  const std::vector<std::shared_ptr<platform::display::Sprite>>& icons() const { return icons_; }

 private:
  void build();
  std::shared_ptr<platform::display::Sprite> makeIcon(const std::string& action, const std::string& caption);
  std::vector<std::shared_ptr<platform::display::Sprite>> icons_;
};
