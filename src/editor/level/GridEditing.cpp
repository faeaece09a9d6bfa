/*
 * Each method hands one request straight to the grid it is given and holds no state itself; only
 * the cursor calls combine several grid steps.
 */
#include "editor/level/GridEditing.hpp"

#include <memory>

#include "editor/level/Grid.hpp"
#include "platform/display/Stage.hpp"

void GridEditing::selectTool(Grid& grid, EditingTool tool) { grid.selectTool(tool); }

void GridEditing::endToolbarClick(Grid& grid) { grid.returningFromUIClick = false; }

void GridEditing::hideCursor(Grid& grid) { grid.set_cursorVisible(false); }

void GridEditing::restoreCursor(Grid& grid) {
  // With a tool other than the pointer, the drawn cursor stays hidden.
  grid.set_cursorVisible(grid.currentTool == EditingTool::Pointer);
  grid.resetNativeCursor();
}

void GridEditing::endCloning(Grid& grid) { grid.set_clone(nullptr); }

void GridEditing::takeFocus(Grid& grid, platform::display::Stage& stage) {
  stage.set_focus(std::static_pointer_cast<Grid>(grid.shared_from_this()));
}

void GridEditing::set_modalLock(Grid& grid, bool locked) { grid.set_modalLock(locked); }
