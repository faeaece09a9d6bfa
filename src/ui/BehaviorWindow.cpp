/*
 * Manages the life of the single open behavior editor and passes its input on. open() closes the
 * previous window before it builds the next, and close() takes back the listeners, timer,
 * workbenches and grid lock. In between, pointer and wheel events go to whichever workbench is in
 * focus, and zoom() scales that workbench together with the drag layer. The static instance names
 * the current window.
 */
#include "ui/BehaviorWindow.hpp"

#include <algorithm>
#include <cmath>

#include "app/Grid.hpp"
#include "app/RunState.hpp"
#include "com/corvix/components/Style.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "logic/LiveMode.hpp"
#include "logic/NodeGroup.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "ui/ClearPanel.hpp"
#include "ui/NodeView.hpp"
#include "ui/Workbench.hpp"
#include "ui/WorkbenchPanel.hpp"

namespace ui {

std::shared_ptr<BehaviorWindow> BehaviorWindow::instance;
std::shared_ptr<BitmapLabel> BehaviorWindow::_runningEntityLabel;

namespace {
// Drops the static references without running close().
const platform::system::ResetRegistration resetOfBehaviorWindow{"ui::BehaviorWindow",
                                                                [] {
                                                                  BehaviorWindow::instance = nullptr;
                                                                  BehaviorWindow::_runningEntityLabel = nullptr;
                                                                }};

// The window's pointer listeners on the backdrop, in the order they are added and removed.
struct BehaviorWindowPointer {
  const char* type;
  void (BehaviorWindow::*handler)(platform::events::Event&);
};
// Has to hold the same pairs as the table buildUI registers from in BehaviorPalette.cpp, or a
// listener with a bare this outlives the window.
constexpr BehaviorWindowPointer behaviorWindowPointers[] = {
    {platform::events::MouseEvent::MOUSE_OVER, &BehaviorWindow::onMouseOver},
    {platform::events::MouseEvent::ROLL_OUT, &BehaviorWindow::onMouseOut},
    {platform::events::MouseEvent::MOUSE_DOWN, &BehaviorWindow::onMouseDown},
    {platform::events::MouseEvent::MOUSE_UP, &BehaviorWindow::onMouseUp},
    {platform::events::MouseEvent::MOUSE_MOVE, &BehaviorWindow::onMouseMove},
};
}  // namespace

BehaviorWindow::BehaviorWindow() : dragArea(std::make_shared<platform::display::Sprite>()) {
  set_name("BehaviorWindow");
  dragArea->set_name("dragArea");
}

BehaviorWindow::~BehaviorWindow() = default;

std::shared_ptr<BehaviorWindow> BehaviorWindow::open(
    const std::shared_ptr<core::EntityClass>& entityClass, const std::shared_ptr<core::Entity>& entity,
    const std::shared_ptr<platform::display::DisplayObjectContainer>& parent) {
  if (!entityClass) {
    TRACE("Error: no class to edit the behavior of");
    return nullptr;
  }
  // Must come before set_watching below: close() resets live mode, which would undo the new choice
  // of entity.
  if (instance) instance->close();
  TRACE("New behavior window created c:" + entityClass->get_name() + " e:" + (entity ? entity->name : "null"));
  set_watching(entity);
  auto window = std::make_shared<BehaviorWindow>();
  window->entityClass = entityClass;
  // Held weakly, so the window does not keep its parent alive.
  window->container = parent ? parent : RunState::overlay;
  // Joining the display list before buildUI lets the wheel listener find the stage at once. With
  // no host the window is still built and returned, just not shown.
  if (auto host = window->container.lock()) host->addChild(window);
  window->buildUI();
  return window;
}

void BehaviorWindow::listenToStage() {
  auto stage = get_stage();
  // A second call for the same stage would otherwise be a repeat registration; buildUI and
  // ADDED_TO_STAGE can both lead here.
  if (!stage || wheelStage_.lock() == stage) return;
  stage->addEventListener(platform::events::MouseEvent::MOUSE_WHEEL,
                          platform::events::Listener::method(this, &BehaviorWindow::onMouseWheel));
  wheelStage_ = stage;
}

void BehaviorWindow::close() {
  if (closed) return;
  // Set before any other work, so that a CLOSE listener calling close() again returns at once.
  closed = true;
  logic::LiveMode::reset();
  if (Grid::instance) Grid::instance->set_modalLock(false);
  if (renderClickmapTimer) {
    platform::app::clearTimeout(renderClickmapTimer);
    renderClickmapTimer = 0;
  }
  // Open bundles are left first, so each level's picture goes back to its own workbench.
  if (const auto cls = entityClass.lock(); cls && cls->behaviorComponent) {
    // Walks a snapshot, so the loop stays valid should leaving a bundle change the node list.
    for (const auto& node : cls->behaviorComponent->nodes.snapshot()) {
      auto bundle = std::dynamic_pointer_cast<logic::NodeGroup>(node);
      if (!bundle) continue;
      const auto view = Workbench::viewOfNode(*bundle);
      // Bundles without a view and sprite are skipped.
      if (view && view->sprite) bundle->zoomOut();
    }
  }
  Workbench::popAll();
  // Holds the window through the rest of this method: removing it from its parent and clearing
  // instance may drop the last other references.
  auto self = std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this());
  if (auto parent = get_parent()) parent->removeChild(self);
  if (panel) {
    // Removal works by an equal listener built from the same object and handler, not by a stored
    // handle.
    for (const auto& pointer : behaviorWindowPointers)
      panel->removeEventListener(pointer.type, platform::events::Listener::method(this, pointer.handler));
    // Cleared only while it is still this window's panel, so a container set by another window
    // survives.
    if (Workbench::container == panel->content) Workbench::container = nullptr;
  }
  // The stage is remembered because get_stage() may no longer find it once the window has left its
  // parent. If the stage itself is gone, there is nothing to remove.
  if (auto stage = wheelStage_.lock())
    stage->removeEventListener(platform::events::MouseEvent::MOUSE_WHEEL,
                               platform::events::Listener::method(this, &BehaviorWindow::onMouseWheel));
  wheelStage_.reset();
  // Sent after the window has left the display list but while instance may still point to it.
  dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::CLOSE));
  Workbench::closeProps();
  if (auto parent = dragArea->get_parent()) parent->removeChild(dragArea);
  // If a CLOSE listener opened a new window, instance already names that one and must be kept.
  if (instance.get() == this) instance = nullptr;
}

bool BehaviorWindow::watching(const std::shared_ptr<core::Entity>& entity) { return logic::LiveMode::watching(entity); }

void BehaviorWindow::set_watching(const std::shared_ptr<core::Entity>& entity) { logic::LiveMode::set_watching(entity); }

void BehaviorWindow::syncZoomState(double scale) {
  dragArea->set_scaleX(scale);
  dragArea->set_scaleY(scale);
}

void BehaviorWindow::onSelectComplete() {}
void BehaviorWindow::selectMode() {}
// The sign picks the direction and the size the factor: 2 doubles the scale and -2 halves it.
void BehaviorWindow::zoomIn() { zoom(2); }
void BehaviorWindow::zoomOut() { zoom(-2); }
void BehaviorWindow::onClose(platform::events::Event*) { close(); }
void BehaviorWindow::onKeyDown(platform::events::Event&) {}
void BehaviorWindow::addUndoListeners() {}
void BehaviorWindow::removeUndoListeners() {}
void BehaviorWindow::onHistory() {}
void BehaviorWindow::undoHandler() {}
void BehaviorWindow::redoHandler() {}
void BehaviorWindow::revertUndoMsg() {}
void BehaviorWindow::onToggleMode(platform::events::Event&) {}
void BehaviorWindow::livePlay() {}
void BehaviorWindow::livePause() {}
void BehaviorWindow::liveStop() {}
void BehaviorWindow::onLoadVersionCheckComplete(platform::events::Event&) {}
void BehaviorWindow::onBehaviorReload(platform::events::Event&) {}
void BehaviorWindow::onSaveVersionCheckComplete(platform::events::Event&) {}
void BehaviorWindow::onConflictOverwrite(platform::events::Event&) {}
void BehaviorWindow::onConflictRevert(platform::events::Event&) {}

void BehaviorWindow::zoom(double amount) {
  const auto wb = Workbench::get_inFocus();
  if (!wb) {
    TRACE("Error: unable to zoom missing Workbench");
    return;
  }
  Workbench::closeProps();
  const double oldX = wb->get_scaleX();
  const double oldY = wb->get_scaleY();
  // The limits apply on one side each: MAX_ZOOM when growing, MIN_ZOOM when shrinking. An amount
  // of 0 divides by zero and is turned away by the check below.
  const double scale = amount > 0 ? std::min(oldX * amount, MAX_ZOOM) : std::max(oldX / std::fabs(amount), MIN_ZOOM);
  // Also protects the divisions by the old scales further down.
  if (!std::isfinite(scale) || oldX == 0 || oldY == 0) {
    TRACE("Error: refusing a zoom to scale " + std::to_string(scale));
    return;
  }
  // The point under the middle of the view stays put.
  double dx = wb->get_x() - Workbench::widthDisplay / 2.0;
  double dy = wb->get_y() - Workbench::heightDisplay / 2.0;
  wb->set_x(wb->get_x() - dx);
  wb->set_y(wb->get_y() - dy);
  // Divided by the old scale here and multiplied by the new one below, so the offset passes
  // through the workbench's own units.
  dx /= oldX;
  dy /= oldY;
  wb->set_scaleX(scale);
  wb->set_scaleY(scale);
  dx *= scale;
  dy *= scale;
  wb->set_x(wb->get_x() + dx);
  wb->set_y(wb->get_y() + dy);
  syncZoomState(scale);
  // A running timer is left alone, so a burst of zoom steps shares one click map redraw instead of
  // paying for one per step.
  if (renderClickmapTimer == 0) {
    // Weak, so a pending timer does not keep a closed window alive.
    std::weak_ptr<BehaviorWindow> weak = std::static_pointer_cast<BehaviorWindow>(shared_from_this());
    renderClickmapTimer = platform::app::setTimeout(
        [weak] {
          if (auto window = weak.lock()) window->onClickmapTimeout();
        },
        ZOOM_CLICKMAP_DELAY);
  }
}

void BehaviorWindow::onClickmapTimeout() {
  // Cleared first so that the next zoom can start a new timer. The focus is looked up now, so the
  // redraw goes to the workbench in focus when the timer fires, not necessarily the one zoomed.
  renderClickmapTimer = 0;
  if (auto wb = Workbench::get_inFocus()) wb->renderClickMap();
}

void BehaviorWindow::setWorkbenchAlpha(double alpha) {
  if (panel) panel->setAlpha(alpha);
}

// While a block is carried its own listeners follow the pointer; the canvas must not act on the same press.
void BehaviorWindow::onMouseDown(platform::events::Event& event) {
  if (auto wb = Workbench::get_inFocus(); wb && !NodeView::dragging) wb->onMouseDown(event);
}
void BehaviorWindow::onMouseUp(platform::events::Event& event) {
  if (auto wb = Workbench::get_inFocus(); wb && !NodeView::dragging) wb->onMouseUp(event);
}
void BehaviorWindow::onMouseMove(platform::events::Event& event) {
  if (auto wb = Workbench::get_inFocus(); wb && !NodeView::dragging) wb->onMouseMove(event);
}
void BehaviorWindow::onMouseOut(platform::events::Event& event) {
  if (auto wb = Workbench::get_inFocus(); wb && !NodeView::dragging) wb->onMouseOut(event);
}
void BehaviorWindow::onMouseOver(platform::events::Event&) {}
void BehaviorWindow::onMouseWheel(platform::events::Event& event) {
  // Unlike the pointer handlers, the wheel is passed on even while a block is being dragged.
  if (auto wb = Workbench::get_inFocus()) wb->onMouseWheel(event);
}

}  // namespace ui
