/*
 * Turns a press, its moves and its release on the level into one outcome. The press leaves its
 * point in the shared pan state, the moves measure against it, and the release tries each meaning
 * in a fixed order: window, dropped entity, world drag, clone stroke. The click that opens the
 * create menu comes only when none of these took the release.
 */
#include "editor/level/GridTool.hpp"

#include <memory>

#include "base/RunState.hpp"
#include "editor/level/ClonePainter.hpp"
#include "editor/level/EntityDrag.hpp"
#include "editor/level/EntityWindow.hpp"
#include "editor/level/GridOwner.hpp"
#include "editor/level/GridView.hpp"
#include "editor/level/WorldPan.hpp"
#include "game/World.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/WheelMenu.hpp"

bool GridTool::inToolbarBand(double y) {
  // With a stage height of 600, y = 552 still belongs to the level and y = 553 to the strip.
  constexpr double kToolbarBand = 48;  // the toolbar's strip at the bottom of the stage
  return y > RunState::HEIGHT - kToolbarBand;
}

void GridTool::press(const platform::geom::Point& pos) { p_.pan.worldStartDragPos = pos; }

void GridTool::release(const platform::geom::Point& pos) {
  if (releaseOnLevel(pos)) clickOnLevel(pos);
}

void GridTool::followPointer() {
  p_.view.updateCursorPos(p_.drag.draggedSprite());
  // Without a recorded press point a move only shifts the cursor, which is why each release path
  // that ends a pan clears it.
  if (!p_.pan.worldDragging && p_.pan.worldStartDragPos) p_.pan.checkForWorldDrag();
}

bool GridTool::releaseOnLevel(const platform::geom::Point& pos) {
  namespace num = platform::system::num;
  auto& view = p_.view;
  auto& pan = p_.pan;
  if (view.currentWindow) {
    view.currentWindow->set_alpha(1);
    if (!p_.owner.tutorialRunning()) {
      if (auto window = std::dynamic_pointer_cast<ui::EntityWindow>(view.currentWindow); window && window->closeOnGridClick)
        window->close();
    }
    return false;
  }
  if (p_.drag.draggingTile) {
    // The release may come where no move reported the pointer: the cell is the one the picture is dropped on.
    view.updateCursorPos(p_.drag.draggedSprite());
    p_.drag.dropDraggingTile();
    return false;
  }
  TRACE("world.stopDrag mouse up");
  view.world->stopDrag();
  pan.worldDragging = false;
  if (view.selectLayer) view.resetSelectLayer();
  if (pan.worldStartDragPos && WorldPan::distance(pos, *pan.worldStartDragPos) > WorldPan::DRAG_THRESHOLD) {
    GridView::buildGrid();
    // Offsets add up over drags: a press at x 100 released at x 130 adds 30 to what earlier drags
    // left.
    pan.dragOffsetX = num::add(pan.dragOffsetX, num::toInt(pos.x - pan.worldStartDragPos->x));
    pan.dragOffsetY = num::add(pan.dragOffsetY, num::toInt(pos.y - pan.worldStartDragPos->y));
    pan.worldStartDragPos.reset();
    return false;
  }
  pan.worldStartDragPos.reset();
  if (p_.painter.get_clone()) {
    TRACE("DONE CLONING");
    p_.painter.saveClones();
    p_.painter.cloneList.reset();
    return false;
  }
  return !inToolbarBand(pos.y) && !view.currentWindow;
}

void GridTool::clickOnLevel(const platform::geom::Point& pos) {
  auto& view = p_.view;
  if (p_.owner.tutorialRefuses(pos)) return;
  // The cursor is hidden for tools other than the pointer, so their clicks open no menu.
  if (view.cursor && view.cursor->get_visible() && view.createMenu) view.createMenu->show();
}
