// Tools, the placement cursor, the scale handle, and the pointer on the level: world drag, zoom and clicks.
#include "app/Grid.hpp"

#include "platform/events/MouseEvent.hpp"

void Grid::selectTool(EditingTool) {}
void Grid::resetNativeCursor() {}
bool Grid::set_cursorVisible(bool v) {
  if (cursor) cursor->set_visible(v);
  return v;
}
void Grid::buildCursor() {}
void Grid::updateCursorPos() {}
void Grid::onScaleMouseDown(platform::events::MouseEvent&) {}
void Grid::positionScaleHandle() {}
void Grid::updateScale() {}
void Grid::onMouseDown(platform::events::MouseEvent&) {}
void Grid::onMouseMove(platform::events::MouseEvent&) {}
void Grid::onMouseUp(platform::events::MouseEvent&) {}
void Grid::onMouseWheel(platform::events::MouseEvent&) {}
void Grid::checkForWorldDrag() {}
void Grid::handleZoom(double, bool) {}
void Grid::resetZoom() {}
void Grid::clickHole() { returningFromUIClick = true; }
