/*
 * Turns the mouse events of a level's canvas into panning, link deletion, menus and zoom. A move
 * asks the hit map which link lies under the pointer and keeps it in the session's overLink. A
 * release then compares its place with startMove, stored by the press, and acts on overLink when
 * the two are close. While select mode is on, presses, moves and releases go to the workbench's
 * selection as well, and presses start no drag. Events that are not mouse events are ignored,
 * except that leaving the canvas ends a drag whatever the event.
 */
#include "editor/behavior/CanvasPointer.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "base/RunState.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/LinkView.hpp"
#include "editor/behavior/NodeProperties.hpp"
#include "editor/behavior/Workbench.hpp"
#include "editor/level/Grid.hpp"
#include "logic/Graph.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorStateCommand.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "render/TriList.hpp"

namespace ui {

void CanvasPointer::onMouseDown(platform::events::Event& event) {
  const auto* mouse = dynamic_cast<platform::events::MouseEvent*>(&event);
  if (!mouse) return;
  auto& shared = owner_.shared();
  TRACE("workbench clicked");
  if (shared.selectMode) {
    owner_.selection.begin(*mouse);
    return;
  }
  TRACE("np:" + std::string(shared.nodeProps ? "NodeProperties" : "null") +
        " ap:" + std::string(shared.activePort ? shared.activePort->get_id() : "null"));
  // An open property panel or an active port keeps the canvas still: the press then belongs to
  // them, and no drag starts.
  const bool panelShown = shared.nodeProps && shared.nodeProps->isOpen();
  if (!panelShown && !shared.activePort) {
    TRACE("Workbench startdrag");
    startMove = {mouse->get_stageX(), mouse->get_stageY()};
    shared.isDragging = true;
    owner_.startDrag();
  }
}

// Takes null to clear the mark. The old link gets its normal row back before overLink changes, and
// triangles are drawn again only when selectTexture reports a changed row. The bands themselves
// are not rebuilt, since only texture coordinates differ.
void CanvasPointer::hoverLink(const logic::LinkPtr& link) {
  auto& shared = owner_.shared();
  if (shared.overLink) {
    const auto before = Workbench::viewOfLink(*shared.overLink);
    if (before && before->selectTexture(LinkView::T_INDEX_NORMAL, *owner_.triList)) owner_.drawTris(false);
  }
  shared.overLink = link;
  if (!link) return;
  const auto view = owner_.linkViewFor(link);
  if (view && view->selectTexture(LinkView::T_INDEX_DELETE, *owner_.triList)) owner_.drawTris(false);
}

void CanvasPointer::onMouseMove(platform::events::Event& event) {
  const auto* mouse = dynamic_cast<platform::events::MouseEvent*>(&event);
  if (!mouse) return;
  auto& shared = owner_.shared();
  // The bitmap may have been released, and linkAt finds nothing without one.
  if (!owner_.hitMap.data) owner_.hitMap.checkSize();
  // The hit map is stroked without regard to zoom, so its pixels match the pointer only at scale
  // 1.
  if (!shared.selectMode && owner_.get_scaleX() == 1 && owner_.get_scaleY() == 1) {
    shared.mousePos = {mouse->get_stageX(), mouse->get_stageY()};
    const auto local = owner_.globalToLocal(shared.mousePos);
    // Adds the canvas position, just as the strokes had it added. With the canvas at x = -100, a
    // local x of 350 is looked up at 250, which is pixel column 50 at scale 0.2.
    const auto link = owner_.hitMap.linkAt(local.x + owner_.get_x(), local.y + owner_.get_y());
    // A drag, a block under the pointer or an active port takes precedence over links. The else
    // branch then unmarks the hovered link, so that the next release cannot delete it.
    if (!shared.isDragging && !shared.overNode && !shared.activePort && link) {
      if (link != shared.overLink) hoverLink(link);
    } else if (shared.overLink) {
      hoverLink(nullptr);
    }
  }
  if (shared.selectMode) owner_.selection.drawBand(*mouse);
}

void CanvasPointer::onMouseOut(platform::events::Event&) {
  owner_.shared().isDragging = false;
  owner_.stopDrag();
}

void CanvasPointer::onMouseUp(platform::events::Event& event) {
  const auto* mouse = dynamic_cast<platform::events::MouseEvent*>(&event);
  if (!mouse) return;
  auto& shared = owner_.shared();
  shared.isDragging = false;
  owner_.stopDrag();
  // Runs before the click test and ends select mode through cancelSelectMode.
  if (shared.selectMode) owner_.selection.finish(*mouse);

  const double dx = mouse->get_stageX() - startMove.x;
  const double dy = mouse->get_stageY() - startMove.y;
  // Straight-line distance: a release 3 right and 4 down of the press counts as 5. The threshold
  // grows with the screen density because stage coordinates do.
  const bool click = !shared.overNode && std::sqrt(dx * dx + dy * dy) < Grid::DRAG_THRESHOLD * owner_.screenDensity;
  if (click) {
    TRACE("check for link");
    // Moves at another zoom leave overLink untouched, so it may still name a link hovered earlier.
    // The scale check keeps such a link from being deleted.
    if (shared.overLink && owner_.get_scaleX() == 1)
      deleteLink(shared.overLink);
    else
      owner_.menus.offerCanvasMenu();
  } else {
    // The canvas may have moved under the pointer.
    owner_.hitMap.render();
  }
}

void CanvasPointer::deleteLink(const logic::LinkPtr& link) {
  if (!link) return;
  const auto keep = link;  // the hovered link's last owner may be the session's field that is cleared below
  // Strong references keep the blocks alive while they are told. A link from a block to itself
  // lists that block twice.
  std::vector<logic::NodePtr> ends;
  for (const auto* port : {link->input.get(), link->output.get()})
    if (port && port->node)
      if (auto node = port->node->weak_from_this().lock()) ends.push_back(node);
  // The blocks hear of it while the link still has both its ends; cleanup comes later.
  for (const auto& node : ends) node->onLinkChanged(link, 2);
  const auto level = link->graph.lock() ? link->graph.lock() : owner_.get_graph();
  // The record takes the link's data before cleanup, for the same reason.
  Workbench::recordEdit(level, model::BehaviorStateCommand::delLinks, nullptr, platform::Dynamic::list({link->data()}),
                        nullptr);
  link->cleanup();
  // When called from onMouseUp, the parameter refers to this very field and is null from here on,
  // so the link must not be used through it below.
  owner_.shared().overLink = nullptr;
  TRACE("RE_RENDER ALL");
  owner_.renderLinks(false, true);
  owner_.hitMap.render();
}

void CanvasPointer::onMouseWheel(platform::events::Event& event) {
  const auto* mouse = dynamic_cast<platform::events::MouseEvent*>(&event);
  auto& shared = owner_.shared();
  if (!mouse || (shared.nodeProps && shared.nodeProps->isOpen())) return;
  // The block palette on the left keeps the wheel for its own scrolling.
  if (mouse->get_stageX() <= 160 * RunState::screenDensity) return;
  // Only the sign of the wheel's delta counts: 1 and 3 both zoom by 1.045, while zero or less
  // gives -1.045.
  if (const auto& window = owner_.session->behaviorWindow) window->zoom(mouse->get_delta() > 0 ? 1.045 : -1.045);
}

}  // namespace ui
