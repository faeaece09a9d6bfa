/*
 * Connects a behaviour window to its class's edit history. Following, stepping and key handling
 * look the component up afresh on each call and do nothing while there is none. Once follow has
 * subscribed, a history change reaches onHistory, which sets the two buttons. undo and redo pass
 * the text the component returns to showMessage, whose timer later puts the status label back
 * through revertMessage.
 */
#include "editor/behavior/BehaviorUndo.hpp"

#include <memory>

#include "base/RunState.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/BehaviorSession.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/NodePointer.hpp"
#include "editor/behavior/Workbench.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorHistory.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/KeyboardEvent.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/IconButton.hpp"

namespace ui {

namespace {

constexpr std::uint32_t kUndoKeyZ = 90;
constexpr std::uint32_t kUndoKeyY = 89;

// The class's component, when its graph has arrived.
std::shared_ptr<model::BehaviorComponent> undoComponentOf(const BehaviorWindow& window) {
  // The window holds its class weakly, so null means either that the class is gone or that it has
  // no component yet.
  const auto cls = window.entityClass.lock();
  return cls ? cls->behaviorComponent : nullptr;
}

}  // namespace

void BehaviorUndo::follow() {
  const auto component = undoComponentOf(window);
  if (!component) return;
  // Let go first: the new listener equals the old one, which would take it along when it goes.
  history_.cancel();
  history_ = component->history->subscribe(platform::events::Event::CHANGE,
                                           platform::events::Listener::method(this, &BehaviorUndo::onHistory));
  // Sets the buttons at once; otherwise they would stay as they were until the next change event.
  onHistory();
}

void BehaviorUndo::stopFollowing() { history_.cancel(); }

void BehaviorUndo::onHistory() {
  const auto component = undoComponentOf(window);
  if (!component) return;
  // Either button may be missing, so each is tested on its own.
  if (window.undo) window.undo->set_enabled(component->history->canUndo());
  if (window.redo) window.redo->set_enabled(component->history->canRedo());
}

void BehaviorUndo::undo() {
  if (const auto component = undoComponentOf(window)) showMessage(component->undo());
}

void BehaviorUndo::redo() {
  if (const auto component = undoComponentOf(window)) showMessage(component->redo());
}

void BehaviorUndo::onKeyDown(platform::events::Event& event) {
  const auto component = undoComponentOf(window);
  if (!component) {
    TRACE("no behaviors yet, ignore");
    return;
  }
  const auto* key = dynamic_cast<const platform::events::KeyboardEvent*>(&event);
  // Keys without Ctrl are left alone, as are events that aren't keyboard events.
  if (!key || !key->get_ctrlKey()) return;
  const auto code = key->get_keyCode();
  if (code != kUndoKeyZ && code != kUndoKeyY) return;
  // Replaying an edit under a carried block or a half-drawn link would pull the graph from under the pointer.
  if (BehaviorSession::of(*window.session).blockPressed || BehaviorSession::of(*window.session).pendingLink) {
    TRACE(std::string("ignoring ") + (code == kUndoKeyY || key->get_shiftKey() ? "redo" : "undo") + " while " +
          (BehaviorSession::of(*window.session).blockPressed ? "a block is dragged" : "a link is being drawn"));
    return;
  }
  if (code == kUndoKeyZ) {
    // Both branches go through the methods the buttons use, so the message appears here too.
    if (key->get_shiftKey())
      redo();
    else
      undo();
    return;
  }
  TRACE("redo");
  component->redo();
}

void BehaviorUndo::showMessage(const std::string& message) {
  if (const auto& label = window.session->runningEntityLabel) {
    label->set_text(message);
    label->set_visible(true);
  }
  // A second message restarts the second: the label goes back one second after the latest.
  cancelMessage();
  // The timer holds the window weakly: a pending message neither keeps a closed window alive nor
  // touches a destroyed one. shared_from_this needs the window to be owned by a shared pointer.
  const std::weak_ptr<BehaviorWindow> weak = std::static_pointer_cast<BehaviorWindow>(window.shared_from_this());
  messageTimer = platform::app::setTimeout(
      [weak] {
        if (const auto shown = weak.lock()) {
          // The timer has fired, so its id is forgotten before the revert; a later cancelMessage
          // would otherwise clear an id that is no longer pending.
          shown->undoRedo.messageTimer = 0;
          shown->undoRedo.revertMessage();
        }
      },
      MESSAGE_TIMEOUT);
}

void BehaviorUndo::revertMessage() {
  const auto& label = window.session->runningEntityLabel;
  if (!label) return;
  label->set_text(window.runningEntityText);
  // Outside play mode the label is hidden again, although showMessage made it visible.
  label->set_visible(RunState::mode == RunState::PLAY_MODE);
}

void BehaviorUndo::cancelMessage() {
  // Zero stands for no timer, so calling this repeatedly does no harm. After messages at 0 and 600
  // ms, the first revert is cancelled here and the label goes back at 1600 ms.
  if (messageTimer) platform::app::clearTimeout(messageTimer);
  messageTimer = 0;
}

}  // namespace ui
