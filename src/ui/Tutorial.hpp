#pragma once
// The editor's tutorial. Its first step is the welcome panel, which holds the grid's modal lock until it
// is clicked away; the later steps point at the editor's parts once those exist.
#include <memory>

#include "platform/display/Sprite.hpp"

class Grid;

namespace ui {

class Tutorial : public platform::display::Sprite {
 public:
  static std::shared_ptr<Tutorial> get_instance();
  static void reset();  // forgets the singleton (tests)

  Tutorial();  // use get_instance()

  std::weak_ptr<Grid> grid;
  bool get_running() const { return running_; }

  // Shows the welcome panel and locks the grid.
  void welcome();
  // Takes the panel away and unlocks the grid.
  void stopRunning();
  // Centres the panel on the logical stage.
  void updateLayout();

 private:
  void buildPanel();
  static std::shared_ptr<Tutorial> _instance;
  std::shared_ptr<platform::display::Sprite> panel_;
  bool running_ = false;
};

}  // namespace ui
