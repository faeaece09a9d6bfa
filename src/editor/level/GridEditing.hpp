#pragma once
// The grid's answers to what the tool bar and the tutorial ask of the level editor.
#include "editor/shell/LevelEditing.hpp"

class GridEditing final : public LevelEditing {
 public:
  void selectTool(Grid& grid, EditingTool tool) override;
  void endToolbarClick(Grid& grid) override;
  void hideCursor(Grid& grid) override;
  void restoreCursor(Grid& grid) override;
  void endCloning(Grid& grid) override;
  void takeFocus(Grid& grid, platform::display::Stage& stage) override;
  void set_modalLock(Grid& grid, bool locked) override;
};
