/*
 * Runs the behaviour window from opening to closing and hands pointer input to the level in focus.
 * open retires any earlier window, sets up the new one and either builds its content at once or
 * leaves that to the team version check. While it is open, the backdrop's pointer events and the
 * stage's wheel events go to the workbench in focus, and zooming rescales that workbench around
 * the middle of the view. onClose undoes this in a deliberate order: live mode and timers, open
 * bundles, the level stack, listeners, the save, then what the session and overlays still hold.
 */
#include "editor/behavior/BehaviorWindow.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/BehaviorSession.hpp"
#include "editor/behavior/BehaviorWindowContent.hpp"
#include "editor/behavior/NodePointer.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "editor/behavior/WorkbenchPanel.hpp"
#include "editor/level/Grid.hpp"
#include "editor/shell/Toolbar.hpp"
#include "editor/shell/Tutorial.hpp"
#include "editor/sprite/ColorChooserEnhanced.hpp"
#include "logic/LiveMode.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/NodeGroupLibrary.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/ClearPanel.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/TitleLabel.hpp"
#include "widgets/ToolTip.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/ScrollPane.hpp"
#include "widgets/components/WheelMenu.hpp"

namespace ui {

// A reference to the session's own slot, so assigning through it changes which window the session
// holds. Needs a current editor session.
std::shared_ptr<BehaviorWindow>& BehaviorWindow::instance() { return EditorSession::current()->behaviorWindow; }

namespace {

void behaviorWindowEnable(const std::shared_ptr<IconButton>& button, bool enabled) {
  if (button) button->set_enabled(enabled);
}

std::string behaviorWindowComponentText(const std::shared_ptr<model::BehaviorComponent>& component) {
  if (!component) return "null";
  return "[BehaviorComponent " + std::to_string(component->id) + "]";
}

// The window's pointer listeners on the backdrop, in the order they are added and removed.
struct BehaviorWindowPointer {
  const char* type;
  void (BehaviorWindow::*handler)(platform::events::Event&);
};
// One table serves both adding and removing, so the two can't drift apart.
constexpr BehaviorWindowPointer behaviorWindowPointers[] = {
    {platform::events::MouseEvent::MOUSE_OVER, &BehaviorWindow::onMouseOver},
    {platform::events::MouseEvent::ROLL_OUT, &BehaviorWindow::onMouseOut},
    {platform::events::MouseEvent::MOUSE_DOWN, &BehaviorWindow::onMouseDown},
    {platform::events::MouseEvent::MOUSE_UP, &BehaviorWindow::onMouseUp},
    {platform::events::MouseEvent::MOUSE_MOVE, &BehaviorWindow::onMouseMove},
};

}  // namespace

BehaviorWindow::BehaviorWindow(std::shared_ptr<EditorSession> session_)
    : WindowComponent(std::string(), RunState::WIDTH, RunState::HEIGHT + 20),
      session(std::move(session_)),
      dragArea(std::make_shared<platform::display::Sprite>()) {
  set_name("BehaviorWindow");
  dragArea->set_name("dragArea");
}

BehaviorWindow::~BehaviorWindow() = default;

// Returns null without a class. The returned window may still be waiting for its version check, or
// already be closed if that check failed at once.
std::shared_ptr<BehaviorWindow> BehaviorWindow::open(
    const std::shared_ptr<core::EntityClass>& entityClass, const std::shared_ptr<core::Entity>& entity,
    const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
    const std::shared_ptr<EditorSession>& session) {
  if (!entityClass) {
    TRACE("Error: no class to edit the behavior of");
    return nullptr;
  }
  // Closing comes before anything is set up for the new window, since onClose resets shared state
  // such as live mode, the level stack and the sidebar, which would otherwise hit the new window.
  if (session->behaviorWindow) session->behaviorWindow->close();
  // A window waiting for its check is tracked apart from the session's open one, so the close
  // above doesn't reach it.
  if (const auto waiting = session->behaviorWindowOpening.lock(); waiting && !waiting->closed) {
    // It showed nothing, so there is nothing of it to save.
    TRACE("closing the behavior window still waiting for its version check");
    waiting->skipSave = true;
    waiting->close();
  }
  TRACE("New behavior window created c:" + entityClass->get_name() + " e:" + (entity ? entity->name : "null"));
  // Set after the old windows are closed, because their onClose resets live mode.
  set_watching(entity);
  logic::NodeGroupLibrary::init();

  auto window = std::make_shared<BehaviorWindow>(session);
  window->entityClass = entityClass;
  window->watchedEntity = entity;
  window->container = parent ? parent : RunState::overlay;
  window->palette.groupButtonsById.clear();
  window->palette.scrollPanes.clear();
  // Twenty pixels above the stage: the (unshown) title bar's height, so the content panel fills the stage.
  window->setupWidget(window->container.lock(), 0, -20);
  window->set_draggable(false);
  window->setSize(RunState::WIDTH, RunState::HEIGHT + 20);
  window->set_hasCloseButton(false);

  if (window->saving.checksVersion()) {
    TRACE("Team game, check behavior version");
    // Registered before the check is sent, so that even an immediate answer finds the window on
    // record.
    session->behaviorWindowOpening = window;
    window->saving.checkOnOpening();
  } else {
    const auto& component = entityClass->behaviorComponent;
    TRACE("No need to check behavior version - comp:" + behaviorWindowComponentText(component) +
          " id:" + std::to_string(component ? component->id : 0));
    window->buildUI();
  }

  // A failed check may have closed the window already.
  if (!window->closed) {
    // Skipped for a closed window: its onClose has already let go of the mode key and shown the
    // sidebar again, and nothing would undo these two steps a second time.
    window->live.followModeKey(true);
    if (session->toolbar && session->toolbar->sidebar) session->toolbar->sidebar->set_visible(false);
  }
  return window;
}

void BehaviorWindow::addChildren() {
  // Made for the base's sake, never shown: the window has no title bar.
  _titleBar = com::corvix::components::Panel::create();
  titleLabel = TitleLabel::create(nullptr, 5, 1, "");
  _grips = std::make_shared<platform::display::Shape>();
  _minimizeButton = std::make_shared<platform::display::Sprite>();
  _closeButton = com::corvix::components::PushButton::create(
      nullptr, 86, 6, "", platform::events::Listener([this](platform::events::Event& e) { onClose(e); }));
  set_filters({});
  set_shadow(false);

  // The body takes the place of the base's panel and is added as a raw child.
  body = BehaviorWindowContent::makeBody(nullptr, 20);
  body->set_visible(!_minimized);
  _panel = body;
  addRawChild(body);
}

void BehaviorWindow::buildUI() { BehaviorWindowContent(*this).build(); }

void BehaviorWindow::draw() {
  WindowComponent::draw();
  // Drawing can happen before the palette is built, for instance while the version check is
  // pending.
  if (!palette.leftPane) return;
  const double height = palette.leftPane->getWindowHeight() - 20;
  for (const auto& pane : palette.scrollPanes) {
    if (!pane) continue;
    // Clamped at zero: a left pane 15 high would otherwise give its scroll panes a height of -5.
    pane->set_height(std::max(0.0, height));
    pane->update();
  }
}

void BehaviorWindow::onMouseGoDown(platform::events::MouseEvent& event) {
  // A press on the window closes the open settings panel before the base class handles the press.
  Workbench::closeProps();
  WindowComponent::onMouseGoDown(event);
}

void BehaviorWindow::listenToStage() {
  auto stage = get_stage();
  // Safe to call repeatedly: nothing happens off stage or when this stage is already listened to,
  // so the wheel isn't handled twice.
  if (!stage || wheelStage_.lock() == stage) return;
  stage->addEventListener(platform::events::MouseEvent::MOUSE_WHEEL,
                          platform::events::Listener::method(this, &BehaviorWindow::onMouseWheel));
  // Remembered because onClose removes the listener after the window has left its parent, when
  // get_stage can no longer be relied on.
  wheelStage_ = stage;
}

void BehaviorWindow::close() { onClose(nullptr); }
void BehaviorWindow::onClose(platform::events::Event& event) { onClose(&event); }

void BehaviorWindow::onClose(platform::events::Event*) {
  // A second close does nothing, including one triggered from a listener of the CLOSE event sent
  // below.
  if (closed) return;
  closed = true;
  // Holds the window until the method ends; the parent and the session both drop their references
  // on the way.
  auto keep = std::static_pointer_cast<BehaviorWindow>(shared_from_this());
  logic::LiveMode::reset();
  if (session->grid) session->grid->set_modalLock(false);
  if (session->toolbar && session->toolbar->sidebar) session->toolbar->sidebar->set_visible(true);
  if (live.running()) liveStop();
  session->keys.down = nullptr;
  undoRedo.stopFollowing();
  if (session->toolbar) session->toolbar->addKeyListeners();
  // A pending hit map redraw is dropped, as the levels it would draw are about to be taken down.
  if (renderClickmapTimer) {
    platform::app::clearTimeout(renderClickmapTimer);
    renderClickmapTimer = 0;
  }
  undoRedo.cancelMessage();
  // Open bundles are left first, so each level's picture goes back to its own workbench.
  if (const auto cls = entityClass.lock(); cls && cls->behaviorComponent) {
    // Works on a snapshot, so leaving a bundle may change the node list without upsetting the
    // loop.
    for (const auto& node : cls->behaviorComponent->nodes.snapshot()) {
      auto bundle = std::dynamic_pointer_cast<logic::NodeGroup>(node);
      if (!bundle) continue;
      const auto view = Workbench::viewOfNode(*bundle);
      // Only bundles that have a view with a sprite are zoomed out; the others have no picture to
      // give back.
      if (view && view->sprite) bundle->zoomOut();
    }
  }
  Workbench::popAll();
  if (auto parent = get_parent()) parent->removeChild(keep);
  if (panel) {
    followPanelPointer(false);
    // Cleared only if it is still this window's content, so a container set by another window
    // stays.
    if (Workbench::state().container == panel->content) Workbench::state().container = nullptr;
  }
  if (auto stage = wheelStage_.lock())
    stage->removeEventListener(platform::events::MouseEvent::MOUSE_WHEEL,
                               platform::events::Listener::method(this, &BehaviorWindow::onMouseWheel));
  wheelStage_.reset();
  // Comes after the bundles are left and the levels popped, and before CLOSE is sent, so listeners
  // of that event run once the save or its team check has been started.
  saving.saveOnClose();
  dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::CLOSE));
  Workbench::closeProps();
  Tutorial::get_instance()->closeEntityWin();
  ColorChooserEnhanced::cancelPopup();
  if (auto parent = dragArea->get_parent()) parent->removeChild(dragArea);
  // Only the window the session actually holds clears the slot; closing one that still waits for
  // its check must not remove another.
  if (session->behaviorWindow.get() == this) session->behaviorWindow = nullptr;
  live.followModeKey(false);
  palette.cleanGroupDeleteTimer();
  if (palette.groupDeleteMenu)
    if (auto parent = palette.groupDeleteMenu->get_parent()) parent->removeChild(palette.groupDeleteMenu);
  ToolTip::clearTips();
}

bool BehaviorWindow::watching(const std::shared_ptr<core::Entity>& entity) { return logic::LiveMode::watching(entity); }

void BehaviorWindow::set_watching(const std::shared_ptr<core::Entity>& entity) { logic::LiveMode::set_watching(entity); }

void BehaviorWindow::followPanelPointer(bool follow) {
  if (!panel) return;
  for (const auto& pointer : behaviorWindowPointers) {
    // The listener is made anew for each call, and removal works because two listeners for the
    // same object and method compare equal.
    const auto listener = platform::events::Listener::method(this, pointer.handler);
    if (follow)
      panel->addEventListener(pointer.type, listener);
    else
      panel->removeEventListener(pointer.type, listener);
  }
}

void BehaviorWindow::syncZoomState(double scale) {
  // A button is off once its limit is reached: at exactly MAX_ZOOM only zooming out stays
  // possible.
  behaviorWindowEnable(zoomInBtn, scale < MAX_ZOOM);
  behaviorWindowEnable(zoomOutBtn, scale > MIN_ZOOM);
  // The drag area takes the same scale, so it matches the workbench.
  dragArea->set_scaleX(scale);
  dragArea->set_scaleY(scale);
}

void BehaviorWindow::selectMode() { Workbench::enableSelectMode(); }

void BehaviorWindow::onSelectComplete() {
  // Releases the select button once the band selection is finished.
  if (selectBtn) selectBtn->set_selected(false);
}

void BehaviorWindow::zoomIn() { zoom(2); }
void BehaviorWindow::zoomOut() { zoom(-2); }

// A positive amount multiplies the scale and a negative one divides by its size: from 1, an amount
// of 2 gives 2 and -2 gives 0.5, both held within MIN_ZOOM and MAX_ZOOM.
void BehaviorWindow::zoom(double amount) {
  const auto wb = session->inFocus();
  if (!wb) {
    TRACE("Error: unable to zoom missing Workbench");
    return;
  }
  Workbench::closeProps();
  const double oldX = wb->get_scaleX();
  const double oldY = wb->get_scaleY();
  const double scale = amount > 0 ? std::min(oldX * amount, MAX_ZOOM) : std::max(oldX / std::fabs(amount), MIN_ZOOM);
  // The old scales are divisors below, so zero is refused along with a scale that isn't finite.
  if (!std::isfinite(scale) || oldX == 0 || oldY == 0) {
    TRACE("Error: refusing a zoom to scale " + std::to_string(scale));
    return;
  }
  // The point under the middle of the view stays put.
  double dx = wb->get_x() - Workbench::state().widthDisplay / 2.0;
  double dy = wb->get_y() - Workbench::state().heightDisplay / 2.0;
  wb->set_x(wb->get_x() - dx);
  wb->set_y(wb->get_y() - dy);
  dx /= oldX;
  dy /= oldY;
  wb->set_scaleX(scale);
  wb->set_scaleY(scale);
  dx *= scale;
  dy *= scale;
  wb->set_x(wb->get_x() + dx);
  wb->set_y(wb->get_y() + dy);
  syncZoomState(scale);
  // A running timer isn't restarted, so several quick zooms share one redraw. It uses the scale
  // reached by the time it fires.
  if (renderClickmapTimer == 0) {
    std::weak_ptr<BehaviorWindow> weak = std::static_pointer_cast<BehaviorWindow>(shared_from_this());
    renderClickmapTimer = platform::app::setTimeout(
        [weak] {
          if (auto window = weak.lock()) window->onClickmapTimeout();
        },
        ZOOM_CLICKMAP_DELAY);
  }
}

void BehaviorWindow::onClickmapTimeout() {
  // Back to zero first, since zoom schedules a redraw only when no timer is recorded.
  renderClickmapTimer = 0;
  if (auto wb = session->inFocus()) wb->renderClickMap();
}

void BehaviorWindow::setWorkbenchAlpha(double alpha) {
  if (panel) panel->setAlpha(alpha);
}

// Fully opaque is reported while there is no panel yet.
double BehaviorWindow::workbenchAlpha() const { return panel ? panel->get_faceAlpha() : 1; }

// While a block is carried its own listeners follow the pointer; the canvas must not act on the same press.
void BehaviorWindow::onMouseDown(platform::events::Event& event) {
  if (auto wb = session->inFocus(); wb && !BehaviorSession::of(*session).blockPressed) wb->onMouseDown(event);
}
void BehaviorWindow::onMouseUp(platform::events::Event& event) {
  if (auto wb = session->inFocus(); wb && !BehaviorSession::of(*session).blockPressed) wb->onMouseUp(event);
}
void BehaviorWindow::onMouseMove(platform::events::Event& event) {
  if (auto wb = session->inFocus(); wb && !BehaviorSession::of(*session).blockPressed) wb->onMouseMove(event);
}
void BehaviorWindow::onMouseOut(platform::events::Event& event) {
  if (auto wb = session->inFocus(); wb && !BehaviorSession::of(*session).blockPressed) wb->onMouseOut(event);
}
void BehaviorWindow::onMouseOver(platform::events::Event&) {}
void BehaviorWindow::onMouseWheel(platform::events::Event& event) {
  // Unlike the handlers above, the wheel still reaches the level while a block is pressed.
  if (auto wb = session->inFocus()) wb->onMouseWheel(event);
}

// With no watched entity the text covers the whole class, such as "Viewing: All 'Tree' Objects"
// for a class named Tree.
std::string BehaviorWindow::runningTextFor(const std::string& className, const core::Entity* watched) {
  if (!watched) return "Viewing: All '" + className + "' Objects";
  return "Viewing Object: " + watched->name;
}

// Puts nodes that name a group into that group's bundle. It walks a snapshot, because adding a
// node to a bundle may change the component's list.
void BehaviorWindow::groupDisplay() {
  const auto cls = entityClass.lock();
  if (!cls || !cls->behaviorComponent) return;
  for (const auto& node : cls->behaviorComponent->nodes.snapshot()) {
    const auto& group = node->get_group();
    // An unset or empty group, or the text "0", means the node is in no group; ids without an
    // existing bundle are passed over too.
    if (!group || group->empty() || *group == "0" || !logic::NodeGroup::exists(group)) continue;
    const auto bundle = logic::NodeGroup::byId(group);
    // A bundle may carry its own group id and must not be added to itself.
    if (!bundle || bundle == node) continue;
    // Already inside the bundle's child graph, so running this again doesn't add the node twice.
    if (bundle->childGraph && node->get_graph() == bundle->childGraph) continue;
    bundle->addNode(node);
  }
}

}  // namespace ui
