#include "editor/level/GridInput.hpp"

#include <string>
#include <utility>

#include "base/RunState.hpp"
#include "editor/level/EntityDrag.hpp"
#include "editor/level/GridOwner.hpp"
#include "editor/level/GridSelection.hpp"
#include "editor/level/GridView.hpp"
#include "editor/level/ScaleHandle.hpp"
#include "game/World.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/WindowComponent.hpp"

namespace grid_input {

constexpr double kWheelStep = 0.06;

}  // namespace grid_input

GridTool& GridInput::tool() {
  switch (p_.view.currentTool) {
    case EditingTool::Move: return hand_;
    case EditingTool::Select: return select_;
    case EditingTool::Zoom: return zoom_;
    case EditingTool::Pointer: break;
  }
  return pointer_;
}

void GridInput::selectTool(EditingTool tool) {
  auto& view = p_.view;
  TRACE(std::string("select new tool:") + toString(tool));
  if (modalLock || view.currentWindow) {
    TRACE("ignore tool select while window is open");
    return;
  }
  p_.selection.deselect();
  view.currentTool = tool;
  view.resetNativeCursor();
  if (tool != EditingTool::Select) p_.selection.deselectMulti();
  // The release of the toolbar press that chose the tool must not act on the level; a tool chosen with a key
  // or after a release leaves no release to ignore, and the next press is the level's.
  const auto stage = view.host.get_stage();
  returningFromUIClick = stage && stage->isMouseButtonDown();
}

void GridInput::onMouseDown(platform::events::MouseEvent& event) {
  auto& view = p_.view;
  pressTaken = com::corvix::components::takenAboveLevel(event);
  if (pressTaken) return;
  TRACE("grid mouse down");
  if (!view.editing) return;
  if (!view.world || !view.world->get_level()) {
    TRACE("no level loaded");
    return;
  }
  if (view.currentWindow || returningFromUIClick || modalLock) return;
  view.updateCursorPos(p_.drag.draggedSprite());
  const auto pos = view.pointerPos();
  if (GridTool::inToolbarBand(pos.y)) return;
  tool().press(pos);
}

void GridInput::onMouseMove(platform::events::MouseEvent&) {
  auto& view = p_.view;
  if (!view.editing) return;
  if (p_.scale.scalePoint) {
    p_.scale.updateScale();
    return;
  }
  const auto level = view.level();
  if (modalLock || view.currentWindow || !level || view.menuShown()) return;
  p_.owner.fadeToolbar(view.pointerPos());
  tool().move(*level);
}

void GridInput::onMouseUp(platform::events::MouseEvent& event) {
  auto& view = p_.view;
  auto& selection = p_.selection;
  if (std::exchange(pressTaken, false) || com::corvix::components::takenAboveLevel(event)) {
    returningFromUIClick = false;  // the release the flag waited for, taken above the level
    return;
  }
  TRACE("onMouseUp");
  if (!view.editing) return;
  view.resetNativeCursor();
  p_.scale.saveIfScaled();
  if (!selection.isSelecting && selection.selectedList.size() > 1) selection.deselectMulti();
  selection.isSelecting = false;
  if (view.selectIndicator) view.selectIndicator->set_visible(false);
  if (view.selectLayer) view.selectLayer->stopDrag();
  p_.drag.tileStartDragPos.reset();
  p_.scale.letGo();
  if (!view.world || !view.world->get_level() || modalLock) return;
  if (returningFromUIClick) {
    returningFromUIClick = false;
    return;
  }
  tool().release(view.pointerPos());
}

void GridInput::onMouseWheel(platform::events::MouseEvent& event) {
  auto& view = p_.view;
  auto& selection = p_.selection;
  if (view.currentWindow || !view.world) return;
  if (selection.selectedList.size() == 1) {
    selection.deselect();
  } else if (selection.selectedList.size() > 1) {
    selection.deselectMulti();
  }
  const double s = view.world->get_scaleX();
  zoom_.handleZoom(event.get_delta() > 0 ? s + s * grid_input::kWheelStep : s - s * grid_input::kWheelStep);
  // The pointer stays put while the level grows or shrinks under it: what comes under it is hovered as a move
  // onto it would, also the entity the wheel just let go.
  selection.hoverUnderPointer();
}
