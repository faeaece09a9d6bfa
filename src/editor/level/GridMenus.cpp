/*
 * Carries out what is picked in the level's create, edit and multi-selection wheel menus. Each
 * handler switches on the selected index of a menu held by the view; a missing menu counts as -1,
 * which picks nothing. The work itself goes to the selection, clipboard, painter and edit helpers,
 * and a window opened here is kept in the view's currentWindow. A handler ends by stopping the
 * event, except when the edit window could not be built.
 */
#include "editor/level/GridMenus.hpp"

#include <memory>

#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/edits/EntityEdits.hpp"
#include "editor/level/ClonePainter.hpp"
#include "editor/level/EntityDrag.hpp"
#include "editor/level/EntityWindow.hpp"
#include "editor/level/GridOwner.hpp"
#include "editor/level/GridSelection.hpp"
#include "editor/level/GridView.hpp"
#include "editor/level/LevelClipboard.hpp"
#include "editor/level/SelectionEdits.hpp"
#include "editor/level/WorldPan.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/WheelMenu.hpp"

namespace grid_menus {

const char* const kCreateMenu1 = "createMenu1";

}  // namespace grid_menus

namespace num = platform::system::num;

// Clearing both press positions leaves later pointer moves no start point from which to measure a
// drag of an entity or the world.
void GridMenus::endMenuPick(platform::events::Event& event) {
  event.stopImmediatePropagation();
  p_.drag.tileStartDragPos.reset();
  p_.pan.worldStartDragPos.reset();
}

void GridMenus::createMenuHandler(platform::events::Event& event) {
  const auto& createMenu = p_.view.createMenu;
  switch (createMenu ? createMenu->get_selectedIndex() : -1) {
    case 0:
      p_.selection.deselect();
      break;
    case 1:
      // The meaning of index 1 depends on the menu's name: createMenu1 creates there, while
      // another menu pastes there and creates at index 2.
      if (createMenu->get_name() == grid_menus::kCreateMenu1)
        createNewObject();
      else
        p_.clipboard.paste();
      break;
    case 2:
      createNewObject();
      break;
    default:
      break;
  }
  endMenuPick(event);
}

void GridMenus::editMenuHandler(platform::events::Event& event) {
  auto& view = p_.view;
  auto& selection = p_.selection;
  // Holds its own reference, so the entity stays usable after deselect; null when nothing is
  // selected.
  const auto entity = selection.selectedList.empty() ? nullptr : selection.selectedList.front();
  switch (view.editMenu ? view.editMenu->get_selectedIndex() : -1) {
    case 0: {
      const auto self = std::static_pointer_cast<platform::display::DisplayObjectContainer>(view.host.shared_from_this());
      auto window = ui::EntityWindow::buildEditWindow(self, entity);
      view.currentWindow = window;
      if (!window) return;  // the event goes on and the press positions stay
      view.arrangeEntityWindow(entity);
      if (view.scaleHandle) view.scaleHandle->set_visible(true);
      // The selection is kept in this case because the handle is placed by the selected entity.
      selection.positionScaleHandle();
      break;
    }
    case 1:
      selection.deselect();
      break;
    case 2:
      if (const auto level = view.level(); level && entity) {
        edits::deleteEntity(*level, entity);
      } else {
        TRACE("ERROR - cannot delete without a level and a selected entity");
      }
      selection.deselect();
      break;
    case 3:
      if (entity && !entity->get_cleaned()) p_.painter.set_clone(entity->entityClass);
      p_.owner.cloningStarted();
      selection.deselect();
      break;
    default:
      break;
  }
  endMenuPick(event);
}

void GridMenus::selectMenuHandler(platform::events::Event& event) {
  switch (p_.view.selectMenu ? p_.view.selectMenu->get_selectedIndex() : -1) {
    case 0:
      p_.clipboard.copySelectionList();
      break;
    case 2:
      p_.edits.deleteMultiSelectList(true);
      break;
    case 3:
      // The copy must come first, while the selected entities are still there to be copied.
      p_.clipboard.copySelectionList();
      p_.edits.deleteMultiSelectList(false);
      break;
    default:  // 1, "Cancel": the selection stays
      break;
  }
  event.stopImmediatePropagation();
}

void GridMenus::createNewObject() {
  auto& view = p_.view;
  const auto self = std::static_pointer_cast<platform::display::DisplayObjectContainer>(view.host.shared_from_this());
  const std::int32_t size = RunState::cellSize;
  // Turns the cursor's cell into a level position: with a cell size of 32, cell (3, 2) gives (96,
  // 64).
  auto window = ui::EntityWindow::buildCreateWindow(self, num::mul(view.cellX, size), num::mul(view.cellY, size));
  view.currentWindow = window;
  view.arrangeEntityWindow(nullptr);
  p_.owner.createWindowOpened(window);
}
