/*
 * Turns a drag of the select layer into whole-cell moves of the selected entities, and takes a
 * selection out of the level on delete. The press stores the layer's position and the release
 * compares with it: a short drag opens the menu, a longer one puts the entities back into the
 * level at their new cells. Both edits change the level first and then send one request for the
 * whole selection. That request comes from build(), which has to run before them; without it the
 * level still changes but nothing is sent.
 */
#include "editor/level/SelectionEdits.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "editor/edits/LevelEdits.hpp"
#include "editor/edits/Request.hpp"
#include "editor/level/EntityWindow.hpp"
#include "editor/level/GridSelection.hpp"
#include "editor/level/GridView.hpp"
#include "editor/level/LevelClipboard.hpp"
#include "editor/level/WorldPan.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/app/PageBridge.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClientEvent.hpp"
#include "widgets/components/WheelMenu.hpp"

namespace selection_edits {

// An offset in pixels as whole cells: under half a cell is none, otherwise the nearest (halves away up).
double wholeCells(double pixels, std::int32_t size) {
  // With a size of 32, 15 pixels give 0, 16 give 1, -17 gives -1 and -48 gives -1, since halves
  // round up. A size of zero or less gives 0 instead of reaching the division.
  if (size <= 0 || std::fabs(pixels) < size / 2.0) return 0;
  return std::floor(pixels / size + 0.5);
}

}  // namespace selection_edits

namespace num = platform::system::num;
using platform::geom::Point;

// 47 becomes 32 and 48 becomes 64; below zero, -16 becomes 0 and -17 becomes -32.
std::int32_t SelectionEdits::nearest32(double v) { return num::mul(num::toInt(std::floor(v / 32 + 0.5)), 32); }

void SelectionEdits::build() {
  selectClient = edits::levelEditsRequest(
      edits::whileAlive(view_.alongside(&clipboard_),
                        [](LevelClipboard& clipboard, server::RESTClientEvent& reply) {
                          clipboard.saveSelectSuccessHandler(reply, false);
                        }),
      nullptr);
}

// --- moving the multi-selection ---

void SelectionEdits::onSelectLayerMouseOver(platform::events::MouseEvent&) {
  // While a selection is being drawn, the cursor stays as it is.
  if (selection_.isSelecting) return;
  // No cursor name: the page's own cursor comes back.
  if (platform::app::PageBridge::available()) platform::app::PageBridge::apply("setCursor", {});
}

void SelectionEdits::onSelectLayerMouseDown(platform::events::MouseEvent& event) {
  const auto& selectLayer = view_.selectLayer;
  // Read before the drag starts, because the drag moves the layer itself and the release needs the
  // place it came from.
  selectLayerStartDragPos = Point(selectLayer->get_x(), selectLayer->get_y());
  selectLayer->startDrag(false);
  event.stopImmediatePropagation();
}

void SelectionEdits::onSelectLayerMouseUp(platform::events::MouseEvent& event) {
  const auto& selectLayer = view_.selectLayer;
  TRACE("onSelectLayerMouseUp");
  TRACE("STOP DRAG:" + num::numberToString(selectLayer->get_x()) + "," + num::numberToString(selectLayer->get_y()));
  selectLayer->stopDrag();
  // The drag is stopped before this return, so the layer does not stay attached to the pointer.
  // The event is not stopped here and goes on to other listeners.
  if (selection_.isSelecting) {
    TRACE("ignore clicks while selecting");
    return;
  }
  // Without a stored start there was no press on the layer, so the release is neither a click nor
  // a move.
  if (selectLayerStartDragPos) {
    const Point at(selectLayer->get_x(), selectLayer->get_y());
    // A layer moved by 12 and 9 has gone 15 pixels and counts as a click; 12 and 16 make exactly
    // 20, which is already a move.
    if (WorldPan::distance(at, *selectLayerStartDragPos) < WorldPan::DRAG_THRESHOLD) {
      if (view_.selectMenu) view_.selectMenu->show();
    } else {
      moveSelection();
    }
  }
  // Cleared only now, because moveSelection() reads the start position without checking it.
  selectLayerStartDragPos.reset();
  view_.resetSelectLayer();
  event.stopImmediatePropagation();
}

void SelectionEdits::moveSelection() {
  const auto& selectLayer = view_.selectLayer;
  const auto& world = view_.world;
  // Snapped to 32 pixels in the grid's coordinates, then measured in world pixels and cells.
  selectLayer->set_x(nearest32(selectLayer->get_x()));
  selectLayer->set_y(nearest32(selectLayer->get_y()));
  // Measured from the snapped position, not from where the pointer let go.
  double dx = selectLayer->get_x() - selectLayerStartDragPos->x;
  double dy = selectLayer->get_y() - selectLayerStartDragPos->y;
  TRACE("dx:" + num::numberToString(dx) + " dy:" + num::numberToString(dy));
  // The layer moves in screen pixels while cells are counted in world pixels. A layer dragged from
  // 0 to 70 snaps to 64; at a world scale of 0.5 that is 128 world pixels, or 4 cells of 32.
  dx /= world->get_scaleX();
  dy /= world->get_scaleY();
  const std::int32_t size = RunState::cellSize;
  dx = selection_edits::wholeCells(dx, size);
  dy = selection_edits::wholeCells(dy, size);
  TRACE("cells dx:" + num::numberToString(dx) + " dy:" + num::numberToString(dy));
  // Checked before the first entity is touched: with no level to edit, the entities and the
  // selection stay as they were.
  const auto level = view_.editedLevel("move the selection in");
  if (!level) return;

  std::string ids;
  // A copy, so the loop does not depend on the selection staying unchanged while entities leave
  // and re-enter the level.
  const auto moving = selection_.selectedList;
  for (const auto& e : moving) {
    if (!e || e->get_cleaned()) {
      TRACE("ERROR - skipping a released entity in the selection move");
      continue;
    }
    if (!ids.empty()) ids += ",";
    ids += num::intToString(e->get_id());
    level->removeEntity(e);
    level->think(0);
    // Checked a second time because the removal and the think step may release the entity, and a
    // released one must not be placed or inserted again.
    if (e->get_cleaned()) {
      TRACE("ERROR - entity released while moving the selection:" + e->toString());
      continue;
    }
    // An entity in column 3 moved by 2 cells goes to column 5, and with cells of 32 pixels to x
    // 160. Truncation drops a fraction in the grid position, so 3.5 ends in column 5 too.
    const std::int32_t column = num::toInt(std::trunc(e->gridPos.x + dx));
    const std::int32_t row = num::toInt(std::trunc(e->gridPos.y + dy));
    e->setDisplayPos(num::mul(column, size), num::mul(row, size));
    e->reset();
    level->insert(e);
    if (const auto& image = e->get_image()) image->physicsDirty = true;
    e->preRender();
  }
  // The server gets the offset in cells and the comma-separated ids, such as "12,15", not the new
  // positions.
  if (selectClient)
    edits::moveEntities(*selectClient, game::World::get_instance()->id, dx, dy, ids);
  else
    TRACE("ERROR - no select client to send move_list");
  selection_.deselectMulti();
}

// --- delete ---

void SelectionEdits::deleteSelected() {
  const auto& currentWindow = view_.currentWindow;
  if (!RunState::isEditing() || currentWindow) {
    std::string window = "null";
    if (currentWindow)
      window = dynamic_cast<ui::EntityWindow*>(currentWindow.get()) ? "[object EntityWindow]" : "[object PopUp]";
    TRACE(std::string("skip delete mode:") + num::boolToString(RunState::isEditing()) + " cw:" + window);
    return;
  }
  // A visible indicator means a band is still being drawn, so the selection is not final yet.
  if (view_.selectIndicator && view_.selectIndicator->get_visible()) {
    TRACE("skip delete while selecting");
    return;
  }
  if (!selection_.selectedList.empty())
    deleteMultiSelectList(true);
  else
    TRACE("no entity is selected, nothing to delete...");
  // The menus close even when nothing was selected.
  if (view_.createMenu) view_.createMenu->hide();
  if (view_.editMenu) view_.editMenu->hide();
}

void SelectionEdits::deleteMultiSelectList(bool cleanup) {
  auto& selectedList = selection_.selectedList;
  const auto& selectLayer = view_.selectLayer;
  if (selectedList.empty()) {
    TRACE("refusing to delete from empty select list");
    return;
  }
  // Fetched before the list is taken, so a missing level leaves the selection intact.
  const auto level = view_.level();
  if (!level) {
    TRACE("ERROR - cannot delete without a level");
    return;
  }
  std::vector<std::string> ids;
  // Taken from the front; null or released entries are skipped, the rest still go.
  const auto taken = std::move(selectedList);
  // A moved-from vector has no guaranteed content; clearing it makes the selection surely empty
  // before entities start leaving the level.
  selectedList.clear();
  for (const auto& entity : taken) {
    if (!entity || entity->get_cleaned()) {
      TRACE("Warning: skipping a missing or released entity in the selection");
      continue;
    }
    // The id is noted before the entity is removed and perhaps released.
    ids.push_back(std::to_string(entity->get_id()));
    if (selectLayer) {
      const auto image = std::static_pointer_cast<platform::display::DisplayObject>(entity->get_image());
      // An image may have another parent, and only a child of the select layer can be taken from
      // it.
      if (image && image->get_parent().get() == selectLayer.get()) selectLayer->removeChild(image);
    }
    level->removeEntity(entity);
    if (cleanup) entity->cleanup();
  }
  if (selectLayer) {
    selection_.refreshSelectFilters();
    selectLayer->set_visible(false);
  }

  // By now the entities have left the level, so a missing client only means that the server is not
  // told.
  if (!selectClient) {
    TRACE("ERROR - no select client: destroy_list not sent");
    return;
  }
  edits::deleteEntities(*selectClient, view_.world->id, ids);
}
