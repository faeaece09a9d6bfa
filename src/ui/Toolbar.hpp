#pragma once
// The editor toolbar. Nothing in an exported game attaches one (Grid::toolbar stays empty); the
// controller and the grid call these when one is attached.
#include <memory>

#include "platform/display/Sprite.hpp"

namespace ui {

class Toolbar : public platform::display::Sprite {
 public:
  // Shows the editing parts (true) or hides them for play.
  void toggleMode(bool editing);
  // Spans the top of the logical stage.
  void updateLayout();

  bool get_editing() const { return editing_; }

 private:
  bool editing_ = false;
};

}  // namespace ui
