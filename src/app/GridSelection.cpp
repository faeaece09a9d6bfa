// Hovering and dragging single entities, the rubber band, and moving the multi-selection by whole cells.
#include "app/Grid.hpp"

#include "platform/events/MouseEvent.hpp"

void Grid::onEntityMouseOver(platform::events::MouseEvent&) {}
void Grid::onEntityMouseDown(platform::events::MouseEvent&) {}
void Grid::onEntityMouseOut(platform::events::MouseEvent&) {}
// The pointer itself is the open state: whoever closes the window must clear currentWindow, or
// this keeps answering true.
bool Grid::isEntityWindowOpen() const { return currentWindow != nullptr; }
void Grid::checkForTileDrag() {}
// Lets go of the tile without moving it or touching the level; harmless when nothing is being
// dragged.
void Grid::dropDraggingTile() { draggingTile.reset(); }
void Grid::arrangeEntityWindow(const EntityPtr&) {}
void Grid::deselect() { selectedList.clear(); }
void Grid::reselect() {}
// Same effect as deselect: both empty selectedList and leave multiSelectList as it is.
void Grid::deselectMulti() { selectedList.clear(); }
void Grid::resetSelectLayer() {}
void Grid::updateSelectList(const std::vector<EntityPtr>&) {}
void Grid::handleSelect() {}
void Grid::findSelectedEntities() {}
void Grid::refreshSelectFilters() {}
void Grid::onSelectLayerMouseOver(platform::events::MouseEvent&) {}
void Grid::onSelectLayerMouseDown(platform::events::MouseEvent&) {}
void Grid::onSelectLayerMouseUp(platform::events::MouseEvent&) {}
