/*
 * Switches between building and playing a level from inside the behaviour window. play and stop
 * each set the buttons, flip the mode through liveToggleMode and then bring the pause flag,
 * tutorial, backdrop and status label in line. Both give up before the flip when the run mode
 * already is the wanted one. The buttons double as state: where they exist, their enabled and
 * selected flags decide, otherwise the run state does.
 */
#include "editor/behavior/BehaviorLive.hpp"

#include <string>

#include "app/Builder.hpp"
#include "base/RunState.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/WorkbenchPanel.hpp"
#include "editor/level/Grid.hpp"
#include "editor/shell/Tutorial.hpp"
#include "game/World.hpp"
#include "input/KeyHandler.hpp"
#include "logic/Node.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/SlicedRect.hpp"

namespace ui {

namespace {

void liveEnable(const std::shared_ptr<IconButton>& button, bool enabled) {
  if (button) button->set_enabled(enabled);
}

// The controller switches modes; a run without one (the window on its own) only flips the run state.
void liveToggleMode() {
  if (Builder::instance) {
    Builder::instance->toggleModeLive();
    return;
  }
  RunState::live = true;
  RunState::mode = RunState::mode == RunState::PLAY_MODE ? RunState::BUILD_MODE : RunState::PLAY_MODE;
}

// The backdrop's face, and the drag layer's pointer: hidden and off while the game runs so the level shows
// through behind the graph.
void liveShowEditing(BehaviorWindow& window, bool shown) {
  const auto& panel = window.panel;
  if (panel && panel->slicedRect && panel->slicedRect->tilemap) panel->slicedRect->tilemap->set_visible(shown);
  window.dragArea->set_mouseEnabled(shown);
}

}  // namespace

// An enabled play button means the game is stopped. It stays disabled while the game is paused, so
// the key then stops the game rather than resuming it.
void BehaviorLive::onToggleMode(platform::events::Event&) {
  // Without a play button the run state tells which way to go.
  const bool canPlay = window.playBtn ? window.playBtn->get_enabled() : RunState::mode != RunState::PLAY_MODE;
  if (canPlay)
    play();
  else
    stop();
}

// A paused game still counts as running, because pause leaves the stop button enabled.
bool BehaviorLive::running() const {
  // Without a stop button the run state tells whether the game runs.
  return window.stopBtn ? window.stopBtn->get_enabled() : RunState::live && RunState::mode == RunState::PLAY_MODE;
}

void BehaviorLive::followModeKey(bool follow) {
  // Cancelled first, so following twice leaves one subscription, not two that would start and stop
  // the game on a single key press.
  modeKey_.cancel();
  if (follow && Builder::instance && Builder::instance->keyhandler)
    modeKey_ = Builder::instance->keyhandler->subscribe(KeyHandler::MODE_CHANGE,
                                                        platform::events::Listener::method(this, &BehaviorLive::onToggleMode));
}

void BehaviorLive::play() {
  TRACE("+++MODE:" + std::to_string(RunState::mode));
  if (window.session->grid) window.session->grid->deselect();
  if (RunState::mode == RunState::PLAY_MODE) {
    TRACE("cannot live play - out of synch!");
    return;
  }
  liveEnable(window.pauseBtn, true);
  liveEnable(window.stopBtn, true);
  liveEnable(window.playBtn, false);
  RunState::live = true;
  liveToggleMode();
  logic::Node::livePaused = false;
  Tutorial::get_instance()->clickToStop();
  liveShowEditing(window, false);
  if (window.session->runningEntityLabel) window.session->runningEntityLabel->set_visible(true);
}

void BehaviorLive::pause() {
  // Serves both pausing and resuming: the button's selected flag says which, and without a button
  // each call flips the current state.
  const bool paused = window.pauseBtn ? window.pauseBtn->get_selected() : !logic::Node::livePaused;
  const auto& world = game::World::_instance;
  if (paused) {
    if (world) world->pause();
    logic::Node::livePaused = true;
  } else {
    if (world) world->play();
    logic::Node::livePaused = false;
  }
  liveShowEditing(window, true);
}

void BehaviorLive::stop() {
  TRACE("---MODE:" + std::to_string(RunState::mode));
  if (window.session->grid) window.session->grid->reselect();
  // The buttons are put back before the mode test, so they recover even when the run mode has
  // already returned to building by another route.
  liveEnable(window.playBtn, true);
  liveEnable(window.pauseBtn, false);
  liveEnable(window.stopBtn, false);
  if (window.pauseBtn) window.pauseBtn->set_selected(false);
  if (RunState::mode == RunState::BUILD_MODE) {
    TRACE("cannot live stop - out of synch!");
    return;
  }
  liveToggleMode();
  // Must follow the toggle: without a controller, liveToggleMode sets live to true on the way back
  // as well.
  RunState::live = false;
  logic::Node::livePaused = false;
  Tutorial::get_instance()->closeBehaviors();
  liveShowEditing(window, true);
  if (window.session->runningEntityLabel) window.session->runningEntityLabel->set_visible(false);
}

}  // namespace ui
