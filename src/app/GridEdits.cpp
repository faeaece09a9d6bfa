// Clone painting, the wheel menus, the clipboard, deleting, and the replies of the select client.
#include "app/Grid.hpp"

#include "core/Entity.hpp"
#include "server/RESTClientEvent.hpp"

// Stores the class before calling buildCursor, so the cursor is rebuilt with the new choice in
// place. The returned reference is to the member itself, so it shows later changes too and must
// not outlive the grid.
const Grid::ClassPtr& Grid::set_clone(const ClassPtr& v) {
  _clone = v;
  buildCursor();
  return _clone;
}
// Yields null, so a caller must test the result before using it.
Grid::EntityPtr Grid::buildClone() { return nullptr; }
void Grid::paintCell() {}
void Grid::saveClones() {}
void Grid::saveHandler(server::RESTClientEvent&, const std::vector<EntityPtr>&) {}
void Grid::saveFailedHandler(server::RESTClientEvent&) {}
void Grid::saveSelectSuccessHandler(server::RESTClientEvent&) {}
void Grid::saveSelectFailHandler(server::RESTClientEvent&) {}
void Grid::updateWheelMenus() {}
void Grid::createMenuHandler(platform::events::Event&) {}
void Grid::editMenuHandler(platform::events::Event&) {}
void Grid::selectMenuHandler(platform::events::Event&) {}
void Grid::createNewObject() {}
void Grid::copySelectionList() {}
void Grid::paste() {}
void Grid::deleteSelected() {}
void Grid::deleteMultiSelectList(bool) {}
void Grid::deleteFromClipboard(std::int32_t) {}
