// Clone painting, the wheel menus, the clipboard, deleting, and the replies of the grid's edits.
#include <algorithm>
#include <limits>

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/Perms.hpp"
#include "editor/edits/LevelEdits.hpp"
#include "editor/edits/Request.hpp"
#include "editor/level/EntityWindow.hpp"
#include "editor/level/Grid.hpp"
#include "editor/shell/Toolbar.hpp"
#include "editor/shell/Tutorial.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/display/GlowFilter.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "platform/tween/Tween.hpp"
#include "server/RESTClientEvent.hpp"
#include "widgets/ConnectionAlert.hpp"
#include "widgets/components/WheelMenu.hpp"

namespace grid_edits {
namespace {

namespace num = platform::system::num;

// A pick on the create or edit menu is this press's whole meaning: the grid's own handlers do not see it,
// and no drag follows from it.
void endMenuPick(Grid& grid, platform::events::Event& event) {
  event.stopImmediatePropagation();
  grid.tileStartDragPos.reset();
  grid.worldStartDragPos.reset();
}
using platform::Dynamic;

// A server id: a whole number from 1 up that fits the entity's 32-bit id.
std::optional<std::int32_t> serverId(const Dynamic& value) {
  if (!value.isNumber()) return std::nullopt;
  const double v = value.toNumber();
  // The range is tested before the cast below, because converting a double outside the 32-bit
  // range is undefined in C++.
  if (!num::fitsInt(v) || v < 1) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

// A reply that carries nothing: none, or the empty object the client makes of an empty body.
bool emptyReply(const Dynamic& response) {
  if (response.isNull()) return true;
  const auto object = response.asObject();
  return object && object->empty();
}

// The slash keeps column and row apart: column 1, row 23 gives "1/23" and column 12, row 3 gives
// "12/3", which would both read "123" without it.
std::string cellKey(std::int32_t col, std::int32_t row) { return std::to_string(col) + "/" + std::to_string(row); }

// Ends clone painting after a failed save, as the toolbar's done-cloning command does.
void endCloningOnToolbar() {
  if (Grid::toolbar()) Grid::toolbar()->doneCloning();
}

// The menu's name records its layout. Under createMenu1 item 1 creates an object, under another
// name it pastes, and updateWheelMenus takes createMenu2 to mean that the swap is already done.
const char* const kCreateMenu1 = "createMenu1";
const char* const kCreateMenu2 = "createMenu2";

}  // namespace
}  // namespace grid_edits

using platform::Dynamic;
using platform::events::Listener;
using server::RESTClientEvent;
namespace num = platform::system::num;

// --- clone painting ---

const Grid::ClassPtr& Grid::set_clone(const ClassPtr& v) {
  // Null ends painting, since paintCell does nothing without a class. The class is stored before
  // the cursor is rebuilt, so the rebuild finds the new value.
  _clone = v;
  buildCursor();
  return _clone;
}

// Puts the entity into the level at once, ahead of the server's answer; its server id follows in
// saveHandler. Returns null without a class or level, or when the class makes no entity.
Grid::EntityPtr Grid::buildClone() {
  TRACE("make new clone");
  const auto level = world ? world->get_level() : nullptr;
  if (!_clone || !level) {
    TRACE("ERROR - cannot make a clone without a painted class and a level");
    return nullptr;
  }
  // Cells become pixels here: with a cell size of 32, cell 3, 2 is placed at 96, 64.
  auto entity = _clone->createEntity(num::mul(cellX, get_size()), num::mul(cellY, get_size()), false);
  if (!entity) return nullptr;
  entity->isMine = true;
  level->insert(entity);
  return entity;
}

void Grid::paintCell() {
  if (!_clone) return;
  // The list is opened before the clone is made, so a stroke whose clones all failed leaves a list
  // that is present but empty; saveClones handles both that and no list at all.
  if (!cloneList) cloneList.emplace();
  auto key = grid_edits::cellKey(cellX, cellY);
  for (const auto& [done, entity] : *cloneList)
    if (done == key) return;
  // A cell is recorded only once its entity exists, so a cell that failed is tried again the next
  // time it is painted.
  if (auto entity = buildClone()) cloneList->emplace_back(std::move(key), std::move(entity));
}

// Sends the stroke as one request of cell keys. The list itself is left as it is, so until it is
// reset another call would send the same cells again.
void Grid::saveClones() {
  if (!cloneList) {
    TRACE("unable to save null cloneList");
    return;
  }
  if (!core::Perms::get_canSave()) {
    TRACE("no permission to add clones, skipping...");
    return;
  }
  // Both vectors are filled in one pass, so index i means the same cell in each; saveHandler
  // matches the returned ids to entities by that index alone.
  std::vector<std::string> keys;
  std::vector<EntityPtr> entities;
  for (const auto& [key, entity] : *cloneList) {
    keys.push_back(key);
    entities.push_back(entity);
  }
  if (entities.empty()) {
    TRACE("no need to save empty clone list");
    return;
  }
  const auto level = world ? world->get_level() : nullptr;
  // The request carries a single class id for the whole stroke, read from the class being painted
  // now, so saving has to happen before set_clone changes or clears it.
  if (!level || !_clone) {
    TRACE("ERROR - cannot save clones without a level and a painted class");
    return;
  }

  // This stroke's reply fills this stroke's entities, then its request is let go.
  const auto self = std::static_pointer_cast<Grid>(shared_from_this());
  // The entities are captured by value, so the stroke's list can be reset and another stroke
  // painted while this reply is still on its way. The reply is read first and its request released
  // after.
  auto request = edits::cloneSaveRequest(edits::whileAlive(self,
                                                           [entities](Grid& grid, RESTClientEvent& reply) {
                                                             grid.saveHandler(reply, entities);
                                                             grid.releaseCloneSave(reply);
                                                           }),
                                         edits::whileAlive(self, [](Grid& grid, RESTClientEvent& reply) {
                                           grid.saveFailedHandler(reply);
                                         }));
  // Stored before it is sent, so releaseCloneSave can find it whenever the reply comes. Several
  // strokes may be waiting at once, each with its own request.
  cloneSaves_.push_back(request);
  edits::saveClones(*request, {world->id, level->id, _clone->get_id(), core::Entity::nameCount, std::move(keys)});
}

void Grid::saveHandler(RESTClientEvent& event, const std::vector<EntityPtr>& entities) {
  const Dynamic ids = event.response.isObject() ? event.response.field("ids") : Dynamic();
  // A reply without a list of ids counts as a failed save: it alerts the user and ends cloning,
  // but the painted entities stay in the level.
  if (!ids.isList()) {
    TRACE("ERROR!! unable to save clones.");
    ui::ConnectionAlert::create("Unable to save clones");
    grid_edits::endCloningOnToolbar();
    clickHole();
    return;
  }
  TRACE("clones saved:" + platform::dynamic::Json::stringify(event.response));
  // The shorter side sets the limit. With five entities and three ids, the first three are filled
  // and the last two keep the ids they were made with; surplus ids are ignored.
  const std::size_t n = std::min(ids.length(), entities.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto id = grid_edits::serverId(ids.at(i));
    // A bad id costs only its own entity, and the index still moves on: ids 12, null, 14 give the
    // first entity 12 and the third 14. A paste reply, in contrast, is taken whole or not at all.
    if (!id) {
      TRACE("ERROR - skipping clone id that is no whole number in range:" + platform::dynamic::Json::stringify(ids.at(i)));
      continue;
    }
    if (entities[i]) entities[i]->set_id(*id);
  }
}

// Unlike the success path, where the callback releases the request after reading the reply, this
// handler releases it itself and then ends cloning.
void Grid::saveFailedHandler(RESTClientEvent& event) {
  releaseCloneSave(event);
  grid_edits::endCloningOnToolbar();
  clickHole();
}

void Grid::releaseCloneSave(const platform::events::Event& reply) {
  // Only the request that owns this reply goes; those of other strokes stay until their own
  // replies come.
  std::erase_if(cloneSaves_, [&reply](const auto& save) { return save->owns(reply); });
}

// --- replies of the select request and the paste request ---

void Grid::saveSelectSuccessHandler(RESTClientEvent& event, bool pasteReply) {
  // An empty reply opens pasting again only when it answers the paste request. On the select
  // request it says nothing about a paste that may still be pending.
  if (grid_edits::emptyReply(event.response)) {
    ui::ConnectionAlert::create("Network Error!");
    if (pasteReply) releasePasteLock("paste reply without a body");
    return;
  }
  const Dynamic method = event.response.isObject() ? event.response.field("method") : Dynamic();
  // The paste request's reply goes on whatever its method says, because that request sends nothing
  // but pastes; on the select request only new_list brings ids.
  if (!pasteReply && method.asText() != "new_list") return;  // "move_list", "destroy_list": nothing to do

  if (!awaitingIds) {
    TRACE("ERROR - new_list reply without a pending paste, ignored");
    return;
  }
  const Dynamic ids = event.response.field("ids");
  // This refers into awaitingIds and is good only until that is reset, so the reset has to follow
  // the loop that hands out the ids.
  const auto& pasted = *awaitingIds;
  bool valid = ids.isList() && ids.length() == pasted.size();
  // All ids are checked before the first is set. For three pasted entities, both 5, 6 and 5, 0, 7
  // are refused and change none of them. Testing valid first keeps the loop from indexing a reply
  // that is no list or has the wrong length.
  for (std::size_t i = 0; valid && i < pasted.size(); ++i) valid = grid_edits::serverId(ids.at(i)).has_value();
  if (!valid) {
    ui::ConnectionAlert::create("Network Error!");
    releasePasteLock("paste reply ids missing, of the wrong number or out of range: " +
                     platform::dynamic::Json::stringify(ids));
    return;
  }
  for (std::size_t i = 0; i < pasted.size(); ++i)
    if (pasted[i]) pasted[i]->set_id(*grid_edits::serverId(ids.at(i)));
  awaitingIds.reset();
}

void Grid::releasePasteLock(const std::string& why) {
  // With no paste pending there is nothing to release, so the failure paths can call this without
  // checking first.
  if (!awaitingIds) return;
  // Nothing is rolled back: the pasted entities stay, with the ids they were made with.
  TRACE("Warning: " + why + "; " + std::to_string(awaitingIds->size()) +
        " pasted entities keep their provisional ids, pasting is open again");
  awaitingIds.reset();
}

// --- wheel menus ---

void Grid::updateWheelMenus() {
  // Every copy of a non-empty selection comes through here, but the swap to the menu with a Paste
  // item happens once; after that the name ends the call early.
  if (createMenu && createMenu->get_name() == grid_edits::kCreateMenu2) return;
  if (createMenu && createMenu->get_parent().get() == this) removeChild(createMenu);
  auto self = std::static_pointer_cast<Grid>(shared_from_this());
  createMenu = com::corvix::components::WheelMenu::create(self, 3, 80, 44, 10,
                                                          Listener::method(this, &Grid::createMenuHandler));
  createMenu->setItem(0, std::string("Cancel"));
  createMenu->setItem(1, std::string("Paste"));
  createMenu->setItem(2, std::string("Create"));
  createMenu->set_name(grid_edits::kCreateMenu2);
  // Added only if create, which is handed the grid, has not attached the menu already.
  if (createMenu->get_parent().get() != this) addChild(createMenu);
}

void Grid::createMenuHandler(platform::events::Event& event) {
  // A missing menu gives -1, which matches no case; the event is still stopped and the press
  // positions dropped at the end.
  switch (createMenu ? createMenu->get_selectedIndex() : -1) {
    case 0:
      deselect();
      break;
    case 1:
      if (createMenu->get_name() == grid_edits::kCreateMenu1)
        createNewObject();
      else
        paste();
      break;
    case 2:
      createNewObject();
      break;
    default:
      break;
  }
  grid_edits::endMenuPick(*this, event);
}

void Grid::editMenuHandler(platform::events::Event& event) {
  // The pointer is copied, so the entity outlives its place in selectedList when a case below
  // deselects. Only the front of the selection is acted on.
  const EntityPtr entity = selectedList.empty() ? nullptr : selectedList.front();
  switch (editMenu ? editMenu->get_selectedIndex() : -1) {
    case 0: {
      auto self = std::static_pointer_cast<Grid>(shared_from_this());
      auto window = ui::EntityWindow::buildEditWindow(self, entity);
      // Stored even when null, so that a window that was not built leaves no earlier one behind; a
      // set currentWindow makes deleteSelected refuse.
      currentWindow = window;
      if (!window) return;  // the event goes on and the press positions stay
      arrangeEntityWindow(entity);
      // Editing keeps the selection, unlike items 1 to 3, and the handle is shown and placed for
      // it.
      if (scaleHandle) scaleHandle->set_visible(true);
      positionScaleHandle();
      break;
    }
    case 1:
      deselect();
      break;
    case 2:
      if (const auto level = world ? world->get_level() : nullptr; level && entity) {
        level->destroyEntity(entity);
      } else {
        TRACE("ERROR - cannot delete without a level and a selected entity");
      }
      deselect();
      break;
    case 3:
      // Painting needs only the class, so it can go on after the entity itself is deselected
      // below.
      if (entity && !entity->get_cleaned()) set_clone(entity->entityClass);
      if (toolbar()) toolbar()->showDoneCloning();
      ui::Tutorial::get_instance()->doneCloning();
      deselect();
      break;
    default:
      break;
  }
  grid_edits::endMenuPick(*this, event);
}

void Grid::selectMenuHandler(platform::events::Event& event) {
  switch (selectMenu ? selectMenu->get_selectedIndex() : -1) {
    case 0:
      copySelectionList();
      break;
    case 2:
      deleteMultiSelectList(true);
      break;
    case 3:
      // This is a cut. The copy must come first because deleting empties selectedList, and passing
      // false takes the entities out of the level without cleaning them up.
      copySelectionList();
      deleteMultiSelectList(false);
      break;
    default:  // 1, "Cancel": the selection stays
      break;
  }
  event.stopImmediatePropagation();
}

void Grid::createNewObject() {
  auto self = std::static_pointer_cast<Grid>(shared_from_this());
  auto window = ui::EntityWindow::buildCreateWindow(self, num::mul(cellX, get_size()), num::mul(cellY, get_size()));
  currentWindow = window;
  // There is no entity yet to arrange the window around, hence the null.
  arrangeEntityWindow(nullptr);
  hideHint();
  const auto tutorial = ui::Tutorial::get_instance();
  tutorial->setTarget(ui::Tutorial::ENTITY_WINDOW, window);
  // The delayed call holds the tutorial weakly, so it does not keep it alive and does nothing if
  // it is gone by then.
  const std::weak_ptr<ui::Tutorial> weakTutorial = tutorial;
  platform::tween::Tween::delayedCall(0.02, [weakTutorial] {
    if (const auto t = weakTutorial.lock()) t->editSprite();
  });
}

// --- clipboard ---

void Grid::copySelectionList() {
  // Copying nothing leaves the earlier clipboard as it was.
  if (selectedList.empty()) {
    TRACE("Nothing to copy, ignore...");
    return;
  }
  updateWheelMenus();
  clipboard.clear();
  for (const auto& entity : selectedList) {
    if (!entity || entity->get_cleaned()) continue;  // nothing of a released entity is left to copy
    // A row keeps the cell and the class but not the entity, so a paste makes new entities even
    // after the copied ones have been moved or deleted.
    clipboard.push_back({num::toInt(entity->gridPos.x), num::toInt(entity->gridPos.y), entity->entityClass});
  }
}

void Grid::paste() {
  if (currentTool != EditingTool::Pointer) {
    TRACE("Can only paste when using pointer.");
    return;
  }
  // awaitingIds is both the list to fill and the lock. A second paste would replace the list, and
  // the first reply would then meet the wrong entities.
  if (awaitingIds) {
    TRACE("Pending paste request in flight, ignore!");
    return;
  }
  if (clipboard.empty()) {
    TRACE("don't paste empty clipboard");
    return;
  }
  const auto level = world ? world->get_level() : nullptr;
  if (!level) {
    TRACE("ERROR - cannot paste without a level");
    return;
  }
  // The top row's leftmost placement lands under the pointer; the first of equals wins.
  const ClipboardRow* anchor = &clipboard.front();
  for (const auto& row : clipboard)
    if (row.gy < anchor->gy || (row.gy == anchor->gy && row.gx < anchor->gx)) anchor = &row;
  // For rows at 5,2 and 3,2 and 1,4 the anchor is 3,2. With the pointer on cell 10,10 the offset
  // is 7,8, and the copies land on 12,10 and 10,10 and 8,12, so their layout is kept.
  const std::int32_t offX = num::sub(cellX, anchor->gx);
  const std::int32_t offY = num::sub(cellY, anchor->gy);
  const std::int32_t size = get_size();

  Dynamic::List records;
  awaitingIds.emplace();
  for (const auto& row : clipboard) {
    if (!row.eClass) continue;
    const std::int32_t col = num::add(row.gx, offX);
    const std::int32_t r = num::add(row.gy, offY);
    // Each pasted entity gets its own copy of the class image, so no two of them share one display
    // object.
    auto image = row.eClass->get_image() ? row.eClass->get_image()->clone() : nullptr;
    auto entity = core::Entity::create(row.eClass, num::mul(col, size), num::mul(r, size), image, level->id);
    if (!entity) continue;
    level->insert(entity);
    // The entity and its record are appended together, after the checks that skip a row, so index
    // i is the same placement in both and the returned ids can be matched by position. The record
    // gives cells, while the entity was made in pixels.
    awaitingIds->push_back(entity);
    records.push_back(Dynamic::record({{"n", entity->name}, {"x", col}, {"y", r}, {"cid", row.eClass->get_id()}}));
  }

  // One request object, built at the first paste, serves all later ones, since the lock lets only
  // one paste wait at a time. Its failure callback opens the lock again; without that, one failed
  // paste would block the rest.
  if (!pasteClient_) {
    const auto self = std::static_pointer_cast<Grid>(shared_from_this());
    pasteClient_ = edits::levelEditsRequest(
        edits::whileAlive(self, [](Grid& grid, RESTClientEvent& reply) { grid.saveSelectSuccessHandler(reply, true); }),
        edits::whileAlive(self, [](Grid& grid, RESTClientEvent&) { grid.releasePasteLock("paste request failed"); }));
  }
  edits::pasteEntities(*pasteClient_, world->id, level->id, Dynamic::list(std::move(records)));
}

void Grid::deleteFromClipboard(std::int32_t classId) {
  // Walking from the back means an erase shifts only rows already looked at. If rows 1 and 2 both
  // match, 2 goes first and 1 keeps its index; counting upward would skip the second. An empty
  // clipboard never enters the loop.
  for (auto i = clipboard.size(); i-- > 0;) {
    if (clipboard[i].eClass && clipboard[i].eClass->get_id() == classId) {
      TRACE("found deleted entity class in clipboard!");
      clipboard.erase(clipboard.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

// --- delete ---

void Grid::deleteSelected() {
  if (!RunState::isEditing() || currentWindow) {
    std::string window = "null";
    if (currentWindow)
      window = dynamic_cast<ui::EntityWindow*>(currentWindow.get()) ? "[object EntityWindow]" : "[object PopUp]";
    TRACE(std::string("skip delete mode:") + num::boolToString(RunState::isEditing()) + " cw:" + window);
    return;
  }
  // A visible indicator means a selection is still being made, so the list is not final yet.
  if (selectIndicator && selectIndicator->get_visible()) {
    TRACE("skip delete while selecting");
    return;
  }
  if (!selectedList.empty())
    deleteMultiSelectList(true);
  else
    TRACE("no entity is selected, nothing to delete...");
  // The menus are hidden whether or not something was selected; only the early returns above leave
  // them open.
  if (createMenu) createMenu->hide();
  if (editMenu) editMenu->hide();
}

void Grid::deleteMultiSelectList(bool cleanup) {
  if (selectedList.empty()) {
    TRACE("refusing to delete from empty select list");
    return;
  }
  const auto level = world ? world->get_level() : nullptr;
  if (!level) {
    TRACE("ERROR - cannot delete without a level");
    return;
  }
  std::vector<std::string> ids;
  // Taken from the front; null or released entries are skipped, the rest still go.
  const auto taken = std::move(selectedList);
  // The selection is already empty when the loop runs, so code reached from removeEntity or
  // cleanup sees no half-deleted list, while taken keeps the entities alive.
  selectedList.clear();
  for (const auto& entity : taken) {
    if (!entity || entity->get_cleaned()) {
      TRACE("Warning: skipping a missing or released entity in the selection");
      continue;
    }
    ids.push_back(std::to_string(entity->get_id()));
    if (selectLayer) {
      const auto image = std::static_pointer_cast<platform::display::DisplayObject>(entity->get_image());
      // The image is detached only if it really sits in the select layer; an image with another
      // parent is left to removeEntity.
      if (image && image->get_parent().get() == selectLayer.get()) selectLayer->removeChild(image);
    }
    level->removeEntity(entity);
    // Cleanup comes last, because the id and the image are read from the entity above.
    if (cleanup) entity->cleanup();
  }
  if (selectLayer) {
    // The filters are refreshed once the removed images have left the layer, and the layer is then
    // hidden.
    refreshSelectFilters();
    selectLayer->set_visible(false);
  }

  if (!selectClient) {
    TRACE("ERROR - no select client: destroy_list not sent");
    return;
  }
  // One request covers the whole deletion, and entities skipped above are not in it.
  edits::deleteEntities(*selectClient, world->id, ids);
}
