#include "editor/behavior/BehaviorWindow.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>
#include <utility>

#include "app/Builder.hpp"
#include "base/RunState.hpp"
#include "base/events/EntityClassEvent.hpp"
#include "base/events/VersionCheckEvent.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "editor/behavior/WorkbenchPanel.hpp"
#include "editor/level/Grid.hpp"
#include "editor/shell/EditorKeys.hpp"
#include "editor/shell/Toolbar.hpp"
#include "editor/shell/Tutorial.hpp"
#include "editor/sprite/ColorChooserEnhanced.hpp"
#include "game/World.hpp"
#include "input/KeyHandler.hpp"
#include "logic/Graph.hpp"
#include "logic/LiveMode.hpp"
#include "logic/Node.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/NodeGroupLibrary.hpp"
#include "logic/Port.hpp"
#include "logic/hud/Alert.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorHistory.hpp"
#include "model/BehaviorStateCommand.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/KeyboardEvent.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"
#include "util/Metrics.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/ClearPanel.hpp"
#include "widgets/ConflictAlert.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/TitleLabel.hpp"
#include "widgets/ToolTip.hpp"
#include "widgets/components/Accordion.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/ScrollPane.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"
#include "widgets/components/WheelMenu.hpp"
#include "widgets/components/WindowComponent.hpp"

namespace ui {

std::shared_ptr<BehaviorWindow>& BehaviorWindow::instance() { return EditorSession::current()->behaviorWindow; }
std::shared_ptr<BitmapLabel> BehaviorWindow::_runningEntityLabel;

namespace {
// Closed windows still waiting for a version answer or for the user's choice in the conflict dialog: nothing
// else holds them once they are off the display.
std::vector<std::shared_ptr<BehaviorWindow>> behaviorWindowsAwaiting;
// A window still waiting for its opening check: not yet `instance`, but the next window replaces it all the same.
std::weak_ptr<BehaviorWindow> behaviorWindowOpening;

const platform::system::ResetRegistration resetOfBehaviorWindow{"ui::BehaviorWindow",
                                                                [] {
                                                                  BehaviorWindow::_runningEntityLabel = nullptr;
                                                                  behaviorWindowsAwaiting.clear();
                                                                  behaviorWindowOpening.reset();
                                                                }};

constexpr std::uint32_t kBehaviorWindowKeyZ = 90;
constexpr std::uint32_t kBehaviorWindowKeyY = 89;

void behaviorWindowEnable(const std::shared_ptr<IconButton>& button, bool enabled) {
  if (button) button->set_enabled(enabled);
}

// The backdrop's face: hidden while the game runs so the level shows through behind the graph.
void behaviorWindowShowBackdrop(const std::shared_ptr<WorkbenchPanel>& panel, bool shown) {
  if (panel && panel->slicedRect && panel->slicedRect->tilemap) panel->slicedRect->tilemap->set_visible(shown);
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
constexpr BehaviorWindowPointer behaviorWindowPointers[] = {
    {platform::events::MouseEvent::MOUSE_OVER, &BehaviorWindow::onMouseOver},
    {platform::events::MouseEvent::ROLL_OUT, &BehaviorWindow::onMouseOut},
    {platform::events::MouseEvent::MOUSE_DOWN, &BehaviorWindow::onMouseDown},
    {platform::events::MouseEvent::MOUSE_UP, &BehaviorWindow::onMouseUp},
    {platform::events::MouseEvent::MOUSE_MOVE, &BehaviorWindow::onMouseMove},
};

constexpr std::int32_t kWindowToolButtonSide = 34;
constexpr std::int32_t kWindowUndoButtonSide = 48;

// A packaged tool picture; a missing one leaves an empty square in its place.
std::shared_ptr<platform::display::BitmapData> windowToolPicture(const char* id) {
  if (platform::assets::Assets::exists(id, platform::assets::AssetType::IMAGE))
    if (auto picture = platform::assets::Assets::getBitmapData(id)) return picture;
  TRACE(std::string("WARNING: no packaged picture ") + id);
  return std::make_shared<platform::display::BitmapData>(16, 16, true, 0);
}


// The stage at the top of the object's parents, or null when it is not shown.
std::shared_ptr<platform::display::Stage> behaviorWindowShownOn(const platform::display::DisplayObject& object) {
  auto top = object.get_parent();
  if (!top) return nullptr;
  while (const auto parent = top->get_parent()) top = parent;
  return std::dynamic_pointer_cast<platform::display::Stage>(top);
}

}  // namespace

BehaviorWindow::BehaviorWindow(std::shared_ptr<EditorSession> session_)
    : WindowComponent(std::string(), RunState::WIDTH, RunState::HEIGHT + 20),
      session(std::move(session_)),
      dragArea(std::make_shared<platform::display::Sprite>()) {
  set_name("BehaviorWindow");
  dragArea->set_name("dragArea");
}

BehaviorWindow::~BehaviorWindow() = default;

std::shared_ptr<BehaviorWindow> BehaviorWindow::open(
    const std::shared_ptr<core::EntityClass>& entityClass, const std::shared_ptr<core::Entity>& entity,
    const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
    const std::shared_ptr<EditorSession>& session) {
  if (!entityClass) {
    TRACE("Error: no class to edit the behavior of");
    return nullptr;
  }
  if (session->behaviorWindow) session->behaviorWindow->close();
  if (const auto waiting = behaviorWindowOpening.lock(); waiting && !waiting->closed) {
    // It showed nothing, so there is nothing of it to save.
    TRACE("closing the behavior window still waiting for its version check");
    waiting->skipSave = true;
    waiting->close();
  }
  TRACE("New behavior window created c:" + entityClass->get_name() + " e:" + (entity ? entity->name : "null"));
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

  const auto& component = entityClass->behaviorComponent;
  if (component && component->id > 0 && game::World::_instance && game::World::_instance->get_teamEnabled()) {
    TRACE("Team game, check behavior version");
    window->followVersionCheck(false, true);
    behaviorWindowOpening = window;
    component->checkVersion();
  } else {
    TRACE("No need to check behavior version - comp:" + behaviorWindowComponentText(component) +
          " id:" + std::to_string(component ? component->id : 0));
    window->buildUI();
  }

  // A failed check may have closed the window already.
  if (!window->closed) {
    if (Builder::instance && Builder::instance->keyhandler) {
      Builder::instance->keyhandler->addEventListener(
          KeyHandler::MODE_CHANGE, platform::events::Listener::method(window.get(), &BehaviorWindow::onToggleMode));
      window->modeKeyHandler = Builder::instance->keyhandler;
    }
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

  body = ClearPanel::create(nullptr, 0, 20, 0.2);
  body->set_visible(!_minimized);
  body->set_mouseEnabled(false);
  auto& fill = body->content->get_graphics();
  fill.beginFill(static_cast<std::uint32_t>(com::corvix::components::Style::BUTTON_BACKGROUND));
  fill.drawRect(0, 0, LEFT_PANE_W, RunState::HEIGHT);
  fill.endFill();
  _panel = body;
  addRawChild(body);
}

void BehaviorWindow::draw() {
  WindowComponent::draw();
  if (!palette.leftPane) return;
  const double height = palette.leftPane->getWindowHeight() - 20;
  for (const auto& pane : palette.scrollPanes) {
    if (!pane) continue;
    pane->set_height(std::max(0.0, height));
    pane->update();
  }
}

void BehaviorWindow::onMouseGoDown(platform::events::MouseEvent& event) {
  Workbench::closeProps();
  WindowComponent::onMouseGoDown(event);
}

void BehaviorWindow::listenToStage() {
  auto stage = get_stage();
  if (!stage || wheelStage_.lock() == stage) return;
  stage->addEventListener(platform::events::MouseEvent::MOUSE_WHEEL,
                          platform::events::Listener::method(this, &BehaviorWindow::onMouseWheel));
  wheelStage_ = stage;
}

void BehaviorWindow::close() { onClose(nullptr); }
void BehaviorWindow::onClose(platform::events::Event& event) { onClose(&event); }

void BehaviorWindow::onClose(platform::events::Event*) {
  if (closed) return;
  closed = true;
  auto keep = std::static_pointer_cast<BehaviorWindow>(shared_from_this());
  logic::LiveMode::reset();
  if (session->grid) session->grid->set_modalLock(false);
  if (session->toolbar && session->toolbar->sidebar) session->toolbar->sidebar->set_visible(true);
  // Without a stop button the run state tells whether the game runs.
  if (stopBtn ? stopBtn->get_enabled() : RunState::live && RunState::mode == RunState::PLAY_MODE) liveStop();
  EditorKeys::down = nullptr;
  removeUndoListeners();
  if (session->toolbar) session->toolbar->addKeyListeners();
  if (renderClickmapTimer) {
    platform::app::clearTimeout(renderClickmapTimer);
    renderClickmapTimer = 0;
  }
  if (undoMsgTimer) {
    platform::app::clearTimeout(undoMsgTimer);
    undoMsgTimer = 0;
  }
  // Open bundles are left first, so each level's picture goes back to its own workbench.
  if (const auto cls = entityClass.lock(); cls && cls->behaviorComponent) {
    for (const auto& node : cls->behaviorComponent->nodes.snapshot()) {
      auto bundle = std::dynamic_pointer_cast<logic::NodeGroup>(node);
      if (!bundle) continue;
      const auto view = Workbench::viewOfNode(*bundle);
      if (view && view->sprite) bundle->zoomOut();
    }
  }
  Workbench::popAll();
  if (auto parent = get_parent()) parent->removeChild(keep);
  if (panel) {
    followPanelPointer(false);
    if (Workbench::state().container == panel->content) Workbench::state().container = nullptr;
  }
  if (auto stage = wheelStage_.lock())
    stage->removeEventListener(platform::events::MouseEvent::MOUSE_WHEEL,
                               platform::events::Listener::method(this, &BehaviorWindow::onMouseWheel));
  wheelStage_.reset();
  saveOnClose();
  dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::CLOSE));
  Workbench::closeProps();
  Tutorial::get_instance()->closeEntityWin();
  ColorChooserEnhanced::cancelPopup();
  if (auto parent = dragArea->get_parent()) parent->removeChild(dragArea);
  if (session->behaviorWindow.get() == this) session->behaviorWindow = nullptr;
  if (auto handler = modeKeyHandler.lock())
    handler->removeEventListener(KeyHandler::MODE_CHANGE,
                                 platform::events::Listener::method(this, &BehaviorWindow::onToggleMode));
  modeKeyHandler.reset();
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
    const auto listener = platform::events::Listener::method(this, pointer.handler);
    if (follow)
      panel->addEventListener(pointer.type, listener);
    else
      panel->removeEventListener(pointer.type, listener);
  }
}

void BehaviorWindow::syncZoomState(double scale) {
  behaviorWindowEnable(zoomInBtn, scale < MAX_ZOOM);
  behaviorWindowEnable(zoomOutBtn, scale > MIN_ZOOM);
  dragArea->set_scaleX(scale);
  dragArea->set_scaleY(scale);
}

void BehaviorWindow::selectMode() { Workbench::enableSelectMode(); }

void BehaviorWindow::onSelectComplete() {
  if (selectBtn) selectBtn->set_selected(false);
}

void BehaviorWindow::zoomIn() { zoom(2); }
void BehaviorWindow::zoomOut() { zoom(-2); }

// --- keys ---

void BehaviorWindow::onKeyDown(platform::events::Event& event) {
  const auto cls = entityClass.lock();
  if (!cls || !cls->behaviorComponent) {
    TRACE("no behaviors yet, ignore");
    return;
  }
  const auto* key = dynamic_cast<const platform::events::KeyboardEvent*>(&event);
  if (!key || !key->get_ctrlKey()) return;
  const auto code = key->get_keyCode();
  if (code != kBehaviorWindowKeyZ && code != kBehaviorWindowKeyY) return;
  // Replaying an edit under a carried block or a half-drawn link would pull the graph from under the pointer.
  if (NodePointer::dragging || Workbench::state().pendingLink) {
    TRACE(std::string("ignoring ") + (code == kBehaviorWindowKeyY || key->get_shiftKey() ? "redo" : "undo") +
          " while " + (NodePointer::dragging ? "a block is dragged" : "a link is being drawn"));
    return;
  }
  if (code == kBehaviorWindowKeyZ) {
    if (key->get_shiftKey())
      redoHandler();
    else
      undoHandler();
    return;
  }
  TRACE("redo");
  cls->behaviorComponent->redo();
}

// --- undo and redo ---

void BehaviorWindow::addUndoListeners() {
  const auto cls = entityClass.lock();
  if (!cls || !cls->behaviorComponent) return;
  cls->behaviorComponent->history->addEventListener(platform::events::Event::CHANGE,
                                                    platform::events::Listener::method(this, &BehaviorWindow::onHistory));
  onHistory();
}

void BehaviorWindow::removeUndoListeners() {
  const auto cls = entityClass.lock();
  if (!cls || !cls->behaviorComponent) return;
  cls->behaviorComponent->history->removeEventListener(
      platform::events::Event::CHANGE, platform::events::Listener::method(this, &BehaviorWindow::onHistory));
}

void BehaviorWindow::onHistory() {
  const auto cls = entityClass.lock();
  if (!cls || !cls->behaviorComponent) return;
  behaviorWindowEnable(undo, cls->behaviorComponent->history->canUndo());
  behaviorWindowEnable(redo, cls->behaviorComponent->history->canRedo());
}

void BehaviorWindow::undoHandler() {
  const auto cls = entityClass.lock();
  if (!cls || !cls->behaviorComponent) return;
  showUndoMessage(cls->behaviorComponent->undo());
}

void BehaviorWindow::redoHandler() {
  const auto cls = entityClass.lock();
  if (!cls || !cls->behaviorComponent) return;
  showUndoMessage(cls->behaviorComponent->redo());
}

void BehaviorWindow::showUndoMessage(const std::string& message) {
  if (_runningEntityLabel) {
    _runningEntityLabel->set_text(message);
    _runningEntityLabel->set_visible(true);
  }
  // A second message restarts the second: the label goes back one second after the latest.
  if (undoMsgTimer) platform::app::clearTimeout(undoMsgTimer);
  std::weak_ptr<BehaviorWindow> weak = std::static_pointer_cast<BehaviorWindow>(shared_from_this());
  undoMsgTimer = platform::app::setTimeout(
      [weak] {
        if (auto window = weak.lock()) {
          window->undoMsgTimer = 0;
          window->revertUndoMsg();
        }
      },
      UNDO_MSG_TIMEOUT);
}

void BehaviorWindow::revertUndoMsg() {
  if (!_runningEntityLabel) return;
  _runningEntityLabel->set_text(runningEntityText);
  _runningEntityLabel->set_visible(RunState::mode == RunState::PLAY_MODE);
}

// --- live play ---

void BehaviorWindow::onToggleMode(platform::events::Event&) {
  // Without a play button the run state tells which way to go.
  const bool canPlay = playBtn ? playBtn->get_enabled() : RunState::mode != RunState::PLAY_MODE;
  if (canPlay)
    livePlay();
  else
    liveStop();
}

namespace {
// The controller switches modes; a run without one (the window on its own) only flips the run state.
void behaviorWindowToggleModeLive() {
  if (Builder::instance) {
    Builder::instance->toggleModeLive();
    return;
  }
  RunState::live = true;
  RunState::mode = RunState::mode == RunState::PLAY_MODE ? RunState::BUILD_MODE : RunState::PLAY_MODE;
}
}  // namespace

void BehaviorWindow::livePlay() {
  TRACE("+++MODE:" + std::to_string(RunState::mode));
  if (session->grid) session->grid->deselect();
  if (RunState::mode == RunState::PLAY_MODE) {
    TRACE("cannot live play - out of synch!");
    return;
  }
  behaviorWindowEnable(pauseBtn, true);
  behaviorWindowEnable(stopBtn, true);
  behaviorWindowEnable(playBtn, false);
  RunState::live = true;
  behaviorWindowToggleModeLive();
  logic::Node::livePaused = false;
  Tutorial::get_instance()->clickToStop();
  behaviorWindowShowBackdrop(panel, false);
  dragArea->set_mouseEnabled(false);
  if (_runningEntityLabel) _runningEntityLabel->set_visible(true);
}

void BehaviorWindow::livePause() {
  const bool paused = pauseBtn ? pauseBtn->get_selected() : !logic::Node::livePaused;
  const auto& world = game::World::_instance;
  if (paused) {
    if (world) world->pause();
    logic::Node::livePaused = true;
  } else {
    if (world) world->play();
    logic::Node::livePaused = false;
  }
  behaviorWindowShowBackdrop(panel, true);
  dragArea->set_mouseEnabled(true);
}

void BehaviorWindow::liveStop() {
  TRACE("---MODE:" + std::to_string(RunState::mode));
  if (session->grid) session->grid->reselect();
  behaviorWindowEnable(playBtn, true);
  behaviorWindowEnable(pauseBtn, false);
  behaviorWindowEnable(stopBtn, false);
  if (pauseBtn) pauseBtn->set_selected(false);
  if (RunState::mode == RunState::BUILD_MODE) {
    TRACE("cannot live stop - out of synch!");
    return;
  }
  behaviorWindowToggleModeLive();
  RunState::live = false;
  logic::Node::livePaused = false;
  Tutorial::get_instance()->closeBehaviors();
  behaviorWindowShowBackdrop(panel, true);
  dragArea->set_mouseEnabled(true);
  if (_runningEntityLabel) _runningEntityLabel->set_visible(false);
}

// --- version checks and saving ---

void BehaviorWindow::keepUntilAnswered(bool keep) {
  auto& waiting = behaviorWindowsAwaiting;
  const auto it = std::find_if(waiting.begin(), waiting.end(), [this](const auto& w) { return w.get() == this; });
  if (keep && it == waiting.end())
    waiting.push_back(std::static_pointer_cast<BehaviorWindow>(shared_from_this()));
  else if (!keep && it != waiting.end())
    waiting.erase(it);
}

// The two answers of a version check, the one on opening or the one before saving, followed or let go together.
void BehaviorWindow::followVersionCheck(bool saving, bool follow) {
  const auto cls = entityClass.lock();
  if (!cls || !cls->behaviorComponent) return;
  auto& component = *cls->behaviorComponent;
  const std::pair<const char*, platform::events::Listener> answers[] = {
      {events::VersionCheckEvent::VERSION_CHECK_COMPLETE,
       platform::events::Listener::method(this, saving ? &BehaviorWindow::onSaveVersionCheckComplete
                                                       : &BehaviorWindow::onLoadVersionCheckComplete)},
      {model::BehaviorComponent::VERSION_CHECK_FAILED,
       platform::events::Listener::method(this, saving ? &BehaviorWindow::onSaveVersionCheckFailed
                                                       : &BehaviorWindow::onLoadVersionCheckFailed)}};
  for (const auto& [type, listener] : answers) {
    if (follow)
      component.addEventListener(type, listener);
    else
      component.removeEventListener(type, listener);
  }
}

void BehaviorWindow::onLoadVersionCheckComplete(platform::events::Event& event) {
  const auto cls = entityClass.lock();
  if (!cls || !cls->behaviorComponent) return;
  const auto& component = cls->behaviorComponent;
  followVersionCheck(false, false);
  if (closed) return;
  const auto* check = dynamic_cast<const events::VersionCheckEvent*>(&event);
  if (!check || !check->needsUpdate) {
    buildUI();
    return;
  }
  TRACE("ERROR: Behaviors were updated since last loaded, needs refresh!");
  cls->addEventListener(platform::events::Event::COMPLETE,
                        platform::events::Listener::method(this, &BehaviorWindow::onBehaviorReload));
  component->cleanup();
  cls->loadBehaviors();
}

void BehaviorWindow::onBehaviorReload(platform::events::Event&) {
  TRACE("fresh set of behaviors loaded, carry on...");
  if (const auto cls = entityClass.lock())
    cls->removeEventListener(platform::events::Event::COMPLETE,
                             platform::events::Listener::method(this, &BehaviorWindow::onBehaviorReload));
  if (!closed) buildUI();
}

// The opening check got no answer: an empty stage-wide window would have no OK to leave it by.
void BehaviorWindow::onLoadVersionCheckFailed(platform::events::Event&) {
  followVersionCheck(false, false);
  TRACE("ERROR: unable to verify the behavior version, closing the behavior window without saving");
  skipSave = true;
  close();
}

void BehaviorWindow::saveOnClose() {
  const auto cls = entityClass.lock();
  if (!cls) return;
  if (skipSave) {
    TRACE("behaviors not shown, nothing to save");
    return;
  }
  const auto& component = cls->behaviorComponent;
  if (component && component->id > 0 && game::World::_instance && game::World::_instance->get_teamEnabled()) {
    TRACE("Team game, check behavior version before saving");
    keepUntilAnswered(true);
    followVersionCheck(true, true);
    component->checkVersion();
    return;
  }
  TRACE("Solo game, just save");
  cls->saveBehaviors();
}

void BehaviorWindow::onSaveVersionCheckComplete(platform::events::Event& event) {
  const auto cls = entityClass.lock();
  followVersionCheck(true, false);
  const auto* check = dynamic_cast<const events::VersionCheckEvent*>(&event);
  if (!cls || !check) {
    keepUntilAnswered(false);
    return;
  }
  if (!check->needsUpdate) {
    TRACE("version is up to date, we can save safely");
    keepUntilAnswered(false);
    cls->saveBehaviors();
    return;
  }
  TRACE("ERROR: Behavior version conflict found!");
  conflictAlert = ConflictAlert::create("Someone else was updating these behaviors",
                                        {"Save MY Changes", "Keep THEIR Changes"});
  conflictAlert->addEventListener(ConflictAlert::CONFLICT_REVERT,
                                  platform::events::Listener::method(this, &BehaviorWindow::onConflictRevert));
  conflictAlert->addEventListener(ConflictAlert::CONFLICT_OVERWRITE,
                                  platform::events::Listener::method(this, &BehaviorWindow::onConflictOverwrite));
}

// The save check got no answer: nothing is saved and the edits stay in the class's graph in memory.
void BehaviorWindow::onSaveVersionCheckFailed(platform::events::Event&) {
  followVersionCheck(true, false);
  TRACE("ERROR: unable to verify the behavior version, behaviors not saved");
  keepUntilAnswered(false);
}

void BehaviorWindow::onConflictOverwrite(platform::events::Event&) {
  auto keep = std::static_pointer_cast<BehaviorWindow>(shared_from_this());
  if (conflictAlert)
    conflictAlert->removeEventListener(ConflictAlert::CONFLICT_OVERWRITE,
                                       platform::events::Listener::method(this, &BehaviorWindow::onConflictOverwrite));
  TRACE("overwriting behavior changes...");
  if (const auto cls = entityClass.lock()) cls->saveBehaviors();
  keepUntilAnswered(false);
}

void BehaviorWindow::onConflictRevert(platform::events::Event&) {
  auto keep = std::static_pointer_cast<BehaviorWindow>(shared_from_this());
  if (conflictAlert)
    conflictAlert->removeEventListener(ConflictAlert::CONFLICT_REVERT,
                                       platform::events::Listener::method(this, &BehaviorWindow::onConflictRevert));
  TRACE("reverting behavior changes...");
  if (const auto cls = entityClass.lock()) {
    if (cls->behaviorComponent) cls->behaviorComponent->cleanup();
    cls->loadBehaviors();
  }
  keepUntilAnswered(false);
}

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
  renderClickmapTimer = 0;
  if (auto wb = session->inFocus()) wb->renderClickMap();
}

void BehaviorWindow::setWorkbenchAlpha(double alpha) {
  if (panel) panel->setAlpha(alpha);
}

double BehaviorWindow::workbenchAlpha() const { return panel ? panel->get_faceAlpha() : 1; }

// While a block is carried its own listeners follow the pointer; the canvas must not act on the same press.
void BehaviorWindow::onMouseDown(platform::events::Event& event) {
  if (auto wb = session->inFocus(); wb && !NodePointer::dragging) wb->onMouseDown(event);
}
void BehaviorWindow::onMouseUp(platform::events::Event& event) {
  if (auto wb = session->inFocus(); wb && !NodePointer::dragging) wb->onMouseUp(event);
}
void BehaviorWindow::onMouseMove(platform::events::Event& event) {
  if (auto wb = session->inFocus(); wb && !NodePointer::dragging) wb->onMouseMove(event);
}
void BehaviorWindow::onMouseOut(platform::events::Event& event) {
  if (auto wb = session->inFocus(); wb && !NodePointer::dragging) wb->onMouseOut(event);
}
void BehaviorWindow::onMouseOver(platform::events::Event&) {}
void BehaviorWindow::onMouseWheel(platform::events::Event& event) {
  if (auto wb = session->inFocus()) wb->onMouseWheel(event);
}

std::string BehaviorWindow::runningTextFor(const std::string& className, const core::Entity* watched) {
  if (!watched) return "Viewing: All '" + className + "' Objects";
  return "Viewing Object: " + watched->name;
}

// --- the window's content ---

void BehaviorWindow::buildUI() {
  using com::corvix::components::Style;
  // A second build would stack a second palette and double every listener.
  if (built) {
    TRACE("behavior window content already built, skipping");
    return;
  }
  built = true;
  const auto cls = entityClass.lock();
  const double width = RunState::WIDTH;
  const double height = RunState::HEIGHT;
  auto self = std::static_pointer_cast<BehaviorWindow>(shared_from_this());
  const std::weak_ptr<BehaviorWindow> weakSelf = self;

  // The frame may have made the body already; a bare window gets one here.
  if (!body) {
    body = ClearPanel::create(self, 0, 0, 0.2);
    body->setSize(width, height);
    body->drawNow();
    body->set_mouseEnabled(false);
    auto& fill = body->content->get_graphics();
    fill.beginFill(static_cast<std::uint32_t>(Style::BUTTON_BACKGROUND));
    fill.drawRect(0, 0, LEFT_PANE_W, height);
    fill.endFill();
  }
  const std::shared_ptr<platform::display::DisplayObjectContainer> host = body->content;

  // 1-2: the left column and the palette.
  auto mainBox = com::corvix::components::HBox::create(host, 0, 0);
  mainBox->set_spacing(0);
  auto leftColumn = com::corvix::components::VBox::create(mainBox);
  leftColumn->set_spacing(5);
  palette.build(leftColumn);

  // 3-4: the tool rows.
  const auto toolButton = [&](const std::shared_ptr<com::corvix::components::HBox>& row, const char* image,
                              void (BehaviorWindow::*handler)()) {
    auto button = IconButton::create(
        row, windowToolPicture(image), 0, 0, "",
        [weakSelf, handler](platform::events::Event&) {
          if (auto window = weakSelf.lock()) (window.get()->*handler)();
        },
        true, 4, 16, kWindowToolButtonSide, kWindowToolButtonSide);
    button->drawLabel = false;
    return button;
  };
  auto toolRow1 = com::corvix::components::HBox::create(leftColumn);
  toolRow1->set_spacing(10);
  zoomInBtn = toolButton(toolRow1, "assets/fatcow/zoom_in.png", &BehaviorWindow::zoomIn);
  zoomOutBtn = toolButton(toolRow1, "assets/fatcow/zoom_out.png", &BehaviorWindow::zoomOut);
  selectBtn = toolButton(toolRow1, "assets/fatcow/select.png", &BehaviorWindow::selectMode);
  zoomInBtn->set_enabled(false);
  selectBtn->set_toggle(true);
  auto toolRow2 = com::corvix::components::HBox::create(leftColumn);
  toolRow2->set_spacing(10);
  playBtn = toolButton(toolRow2, "assets/fatcow/control_play_blue.png", &BehaviorWindow::livePlay);
  pauseBtn = toolButton(toolRow2, "assets/fatcow/control_pause_blue.png", &BehaviorWindow::livePause);
  stopBtn = toolButton(toolRow2, "assets/fatcow/control_stop_blue.png", &BehaviorWindow::liveStop);
  pauseBtn->set_toggle(true);
  pauseBtn->set_enabled(false);
  stopBtn->set_enabled(false);

  // 5: OK.
  okBtn = CustomButton::create(leftColumn, 0, 0, "OK", platform::events::Listener([weakSelf](platform::events::Event&) {
                                 if (auto window = weakSelf.lock()) window->onClose(nullptr);
                               }),
                               LEFT_PANE_W, 32, Style::buttonSlices);

  // 6: the workbench panel.
  panel = WorkbenchPanel::create(mainBox, 0, 0);
  panel->setSize(std::max(0.0, width - LEFT_PANE_W), height);
  panel->drawNow();
  Workbench::state().widthDisplay = static_cast<std::int32_t>(panel->get_width());
  Workbench::state().heightDisplay = static_cast<std::int32_t>(panel->get_height());

  // 7: the status label, shown during live play.
  runningEntityText = runningTextFor(cls ? cls->get_name() : std::string(), watchedEntity.lock().get());
  _runningEntityLabel = BitmapLabel::create(host, 170, height - 42, runningEntityText);
  _runningEntityLabel->set_visible(false);
  _runningEntityLabel->set_alpha(0.7);

  // 8: pointer listeners.
  followPanelPointer(true);
  Workbench::state().container = panel->content;
  // Widgets hold no stage of their own, but blocks and links on the canvas follow the pointer through the
  // stage: the canvas's content takes the stage the window is shown on, so workbenches pushed on it get it.
  if (const auto stage = behaviorWindowShownOn(*this)) panel->content->setStageReference(stage);
  listenToStage();
  addEventListener(platform::events::Event::ADDED_TO_STAGE,
                   platform::events::Listener([weakSelf](platform::events::Event&) {
                     if (auto window = weakSelf.lock()) window->listenToStage();
                   }));

  // 9: Undo and Redo.
  const auto undoButton = [&](const char* image, const char* label, double x, void (BehaviorWindow::*handler)()) {
    auto button = IconButton::create(
        host, std::string(image), std::trunc(x), height - 70, label,
        [weakSelf, handler](platform::events::Event&) {
          if (auto window = weakSelf.lock()) (window.get()->*handler)();
        },
        false, 4, 8, kWindowUndoButtonSide, kWindowUndoButtonSide);
    button->set_labelAlign(IconButtonAlign::LabelBottom);
    button->labelOffset = 9;
    button->set_enabled(false);
    return button;
  };
  undo = undoButton("/assets/icons/arrow-u-up-left.png", "Undo", width - 110, &BehaviorWindow::undoHandler);
  redo = undoButton("/assets/icons/arrow-u-up-right.png", "Redo", width - 60, &BehaviorWindow::redoHandler);

  // 10: keys.
  EditorKeys::down = [weakSelf](platform::events::KeyboardEvent& event) {
    if (auto window = weakSelf.lock()) window->onKeyDown(event);
  };

  // 11: undo wiring, now or when the class's graph arrives.
  if (cls) {
    if (cls->behaviorComponent) addUndoListeners();
    addBehaviorsSub = cls->subscribe(events::EntityClassEvent::BEHAVIORS_ADDED,
                                     platform::events::Listener([weakSelf](platform::events::Event&) {
                                       if (auto window = weakSelf.lock()) window->addUndoListeners();
                                     }));
  }

  // 12: the drag area above everything, and the class's workbench.
  if (RunState::overlay)
    RunState::overlay->addChild(dragArea);
  else
    addChild(dragArea);
  if (cls && cls->graph) {
    auto workbench = Workbench::of(cls->graph);
    dragArea->set_x(workbench->get_x());
    dragArea->set_y(workbench->get_y());
    workbench->onDisplay();
    Workbench::push(workbench);
    if (auto focus = session->inFocus()) {
      focus->centerBehaviors();
      syncZoomState(focus->get_scaleX());
    }
  }
  groupDisplay();

  // 13-15: the sections, the bundles, the bundle buttons.
  palette.fill(cls);

  // 16: the palette takes what the tool rows and OK leave.
  toolRow1->drawNow();
  toolRow2->drawNow();
  const double paletteHeight = height - 20 - okBtn->get_height() - 8 - toolRow1->get_height() - 8 - toolRow2->get_height();
  palette.fit(paletteHeight);
  leftColumn->set_width(LEFT_PANE_W);
  leftColumn->drawNow();
  mainBox->drawNow();

  // 17: open.
  session->behaviorWindow = self;
  Tutorial::get_instance()->setTarget(Tutorial::BEHAVIOR_WINDOW, self);
  util::Metrics::trackEvent("ui", "behaviorWinOpen");
  if (session->grid) session->grid->set_modalLock(true);
  invalidate();
}

void BehaviorWindow::groupDisplay() {
  const auto cls = entityClass.lock();
  if (!cls || !cls->behaviorComponent) return;
  for (const auto& node : cls->behaviorComponent->nodes.snapshot()) {
    const auto& group = node->get_group();
    if (!group || group->empty() || *group == "0" || !logic::NodeGroup::exists(group)) continue;
    const auto bundle = logic::NodeGroup::byId(group);
    if (!bundle || bundle == node) continue;
    if (bundle->childGraph && node->get_graph() == bundle->childGraph) continue;
    bundle->addNode(node);
  }
}

}  // namespace ui
