#pragma once
// The editor toolbar. Nothing in an exported game attaches one (Grid::toolbar stays empty); the
// controller and the grid call these when one is attached. It keeps at most one pop-up open (currentPop)
// and marks the button of that pop-up as the active one.
#include <memory>

#include "platform/display/Sprite.hpp"
#include "platform/geom/ColorTransform.hpp"

namespace ui {

class IconButton;
class PopUp;

class Toolbar : public platform::display::Sprite {
 public:
  // True while activateButton closes the open pop-up, so that a window whose closing would re-open itself
  // can tell the toolbar is closing it.
  static bool closingAllPopups;

  Toolbar();

  // Shows the editing parts (true) or hides them for play.
  void toggleMode(bool editing);
  // Spans the top of the logical stage and re-places the open pop-up against its button.
  void updateLayout();
  // Closes the open pop-up and makes the button the active one (none releases every button). A press on the
  // active button releases it instead: then false.
  bool activateButton(const std::shared_ptr<IconButton>& button);

  bool get_editing() const { return editing_; }

  // The open pop-up, or none; a pop-up closing on the grid clears it.
  std::shared_ptr<PopUp> currentPop;
  // The buttons activateButton selects and releases; none until built.
  std::shared_ptr<IconButton> libraryBtn;
  std::shared_ptr<IconButton> settingsBtn;
  std::shared_ptr<IconButton> levelsBtn;
  std::shared_ptr<IconButton> layersBtn;
  std::shared_ptr<IconButton> okBtn;
  // Icon tints of the active button ("Done Cloning" takes the green one).
  platform::geom::ColorTransform blueXform;
  platform::geom::ColorTransform greenXform;

 private:
  bool editing_ = false;
};

}  // namespace ui
