#pragma once
// The pointer on the level: the stage's presses, moves, releases and wheel steps reach the tool in use once
// the level takes them (editing, a level loaded, no window or modal lock, not a press above the level or in
// the toolbar's strip); what every tool's release does first happens here.
#include "editor/level/EditingTool.hpp"
#include "editor/level/GridTool.hpp"
#include "editor/level/HandTool.hpp"
#include "editor/level/PointerTool.hpp"
#include "editor/level/SelectTool.hpp"
#include "editor/level/ZoomTool.hpp"

namespace platform::events {
class MouseEvent;
}

class GridInput {
 public:
  explicit GridInput(const GridTool::Parts& parts)
      : p_(parts), pointer_(parts), hand_(parts), select_(parts), zoom_(parts) {}

  void selectTool(EditingTool tool);
  void onMouseDown(platform::events::MouseEvent& event);
  void onMouseMove(platform::events::MouseEvent& event);
  void onMouseUp(platform::events::MouseEvent& event);
  void onMouseWheel(platform::events::MouseEvent& event);
  // The next release is the interface's, not the level's.
  void clickHole() { returningFromUIClick = true; }

  ZoomTool& zoom() { return zoom_; }

  bool returningFromUIClick = false;
  // The last press went to a window, dialog or menu above the level: its release is theirs too.
  bool pressTaken = false;
  // A modal window is open: the level takes no pointer.
  bool modalLock = false;

 private:
  GridTool& tool();

  GridTool::Parts p_;
  PointerTool pointer_;
  HandTool hand_;
  SelectTool select_;
  ZoomTool zoom_;
};
