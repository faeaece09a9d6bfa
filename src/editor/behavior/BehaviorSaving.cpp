#include "editor/behavior/BehaviorSaving.hpp"

#include <algorithm>
#include <vector>

#include "core/EntityClass.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/edits/BehaviorEdits.hpp"
#include "game/World.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/ConflictAlert.hpp"

namespace ui {

using platform::events::Event;
using platform::events::Listener;

bool BehaviorSaving::checksVersion() const {
  const auto cls = window.entityClass.lock();
  const auto component = cls ? cls->behaviorComponent : nullptr;
  return component && component->id > 0 && game::World::_instance && game::World::_instance->get_teamEnabled();
}

void BehaviorSaving::checkVersion(void (BehaviorSaving::*onAnswer)(bool), void (BehaviorSaving::*onFailure)()) {
  const auto cls = window.entityClass.lock();
  if (!cls || !cls->behaviorComponent) return;
  const std::weak_ptr<BehaviorWindow> weak = std::static_pointer_cast<BehaviorWindow>(window.shared_from_this());
  versionCheck_ = edits::checkBehaviorVersion(
      cls->behaviorComponent,
      [weak, onAnswer](bool needsUpdate) {
        if (const auto shown = weak.lock()) {
          shown->saving.versionCheck_ = nullptr;
          (shown->saving.*onAnswer)(needsUpdate);
        }
      },
      [weak, onFailure] {
        if (const auto shown = weak.lock()) {
          shown->saving.versionCheck_ = nullptr;
          (shown->saving.*onFailure)();
        }
      });
}

void BehaviorSaving::keepUntilAnswered(bool keep) {
  auto& waiting = window.session->behaviorWindowsAwaiting;
  const auto it = std::find_if(waiting.begin(), waiting.end(), [this](const auto& w) { return w.get() == &window; });
  if (keep && it == waiting.end())
    waiting.push_back(std::static_pointer_cast<BehaviorWindow>(window.shared_from_this()));
  else if (!keep && it != waiting.end())
    waiting.erase(it);
}

void BehaviorSaving::save() {
  const auto cls = window.entityClass.lock();
  if (cls && cls->behaviorComponent) edits::saveBehaviors(cls->behaviorComponent, cls->get_id(), window.session->behaviorSaves);
}

// --- on opening ---

void BehaviorSaving::checkOnOpening() { checkVersion(&BehaviorSaving::onOpeningChecked, &BehaviorSaving::onOpeningCheckFailed); }

void BehaviorSaving::onOpeningChecked(bool needsUpdate) {
  const auto cls = window.entityClass.lock();
  if (!cls || !cls->behaviorComponent) return;
  if (window.closed) return;
  if (!needsUpdate) {
    window.buildUI();
    return;
  }
  TRACE("ERROR: Behaviors were updated since last loaded, needs refresh!");
  reloaded_ = cls->subscribe(Event::COMPLETE, Listener::method(this, &BehaviorSaving::onReloaded));
  cls->behaviorComponent->cleanup();
  cls->loadBehaviors();
}

void BehaviorSaving::onReloaded(Event&) {
  TRACE("fresh set of behaviors loaded, carry on...");
  reloaded_.cancel();
  if (!window.closed) window.buildUI();
}

// The opening check got no answer: an empty stage-wide window would have no OK to leave it by.
void BehaviorSaving::onOpeningCheckFailed() {
  TRACE("ERROR: unable to verify the behavior version, closing the behavior window without saving");
  window.skipSave = true;
  window.close();
}

// --- on closing ---

void BehaviorSaving::saveOnClose() {
  if (!window.entityClass.lock()) return;
  if (window.skipSave) {
    TRACE("behaviors not shown, nothing to save");
    return;
  }
  if (checksVersion()) {
    TRACE("Team game, check behavior version before saving");
    keepUntilAnswered(true);
    checkVersion(&BehaviorSaving::onClosingChecked, &BehaviorSaving::onClosingCheckFailed);
    return;
  }
  TRACE("Solo game, just save");
  save();
}

void BehaviorSaving::onClosingChecked(bool needsUpdate) {
  if (!window.entityClass.lock()) {
    keepUntilAnswered(false);
    return;
  }
  if (!needsUpdate) {
    TRACE("version is up to date, we can save safely");
    keepUntilAnswered(false);
    save();
    return;
  }
  TRACE("ERROR: Behavior version conflict found!");
  window.conflictAlert = ConflictAlert::create("Someone else was updating these behaviors",
                                               {"Save MY Changes", "Keep THEIR Changes"});
  revert_ = window.conflictAlert->subscribe(ConflictAlert::CONFLICT_REVERT,
                                            Listener::method(this, &BehaviorSaving::onConflictRevert));
  overwrite_ = window.conflictAlert->subscribe(ConflictAlert::CONFLICT_OVERWRITE,
                                               Listener::method(this, &BehaviorSaving::onConflictOverwrite));
}

// The save check got no answer: nothing is saved and the edits stay in the class's graph in memory.
void BehaviorSaving::onClosingCheckFailed() {
  TRACE("ERROR: unable to verify the behavior version, behaviors not saved");
  keepUntilAnswered(false);
}

void BehaviorSaving::onConflictOverwrite(Event&) {
  const auto keep = window.shared_from_this();
  overwrite_.cancel();
  TRACE("overwriting behavior changes...");
  save();
  keepUntilAnswered(false);
}

void BehaviorSaving::onConflictRevert(Event&) {
  const auto keep = window.shared_from_this();
  revert_.cancel();
  TRACE("reverting behavior changes...");
  if (const auto cls = window.entityClass.lock()) {
    if (cls->behaviorComponent) cls->behaviorComponent->cleanup();
    cls->loadBehaviors();
  }
  keepUntilAnswered(false);
}

}  // namespace ui
