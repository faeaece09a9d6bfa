#pragma once
// The behaviour window's saving. In a team game the stored version is checked before the window shows the
// graph (an outdated one is reloaded first) and again before the save on closing, where a version someone else
// saved meanwhile asks whose changes to keep; a solo game just saves. The window owns it; a closed window stays
// in the editor session while an answer is due.
#include <memory>

#include "platform/events/Subscription.hpp"

namespace edits {
class Request;
}
namespace platform::events {
class Event;
}

namespace ui {

class BehaviorWindow;

class BehaviorSaving {
 public:
  explicit BehaviorSaving(BehaviorWindow& window) : window(window) {}
  BehaviorSaving(const BehaviorSaving&) = delete;
  BehaviorSaving& operator=(const BehaviorSaving&) = delete;

  // Whether the class's graph is a team game's stored one, which is checked before it is shown or saved.
  bool checksVersion() const;
  // Asks for the stored version on opening; the window is built once the answer allows it.
  void checkOnOpening();
  // Saves now, or after the team check.
  void saveOnClose();

  // The window it saves for; it dies with it.
  BehaviorWindow& window;

 private:
  void onOpeningChecked(bool needsUpdate);
  void onOpeningCheckFailed();
  void onReloaded(platform::events::Event& event);
  void onClosingChecked(bool needsUpdate);
  void onClosingCheckFailed();
  void onConflictOverwrite(platform::events::Event& event);
  void onConflictRevert(platform::events::Event& event);
  // Asks for the stored version; the answer goes to one of the two handlers.
  void checkVersion(void (BehaviorSaving::*onAnswer)(bool), void (BehaviorSaving::*onFailure)());
  void save();
  void keepUntilAnswered(bool keep);

  std::shared_ptr<edits::Request> versionCheck_;
  // The class's reload after an outdated opening check, and the conflict dialog's two choices.
  platform::events::Subscription reloaded_, overwrite_, revert_;
};

}  // namespace ui
