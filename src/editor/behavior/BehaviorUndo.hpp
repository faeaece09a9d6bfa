#pragma once
// The behaviour window's undo and redo: its two buttons follow the class's history, Ctrl+Z, Ctrl+Shift+Z and
// Ctrl+Y step it, and a button's or Ctrl+Z's message shows on the status label for a second. The window owns it.
#include <cstdint>
#include <string>

#include "platform/events/Subscription.hpp"

namespace platform::events {
class Event;
}

namespace ui {

class BehaviorWindow;

class BehaviorUndo {
 public:
  static constexpr double MESSAGE_TIMEOUT = 1000;

  explicit BehaviorUndo(BehaviorWindow& window) : window(window) {}
  BehaviorUndo(const BehaviorUndo&) = delete;
  BehaviorUndo& operator=(const BehaviorUndo&) = delete;

  // Follows the class's history (now, or again once its graph arrives), or lets it go.
  void follow();
  void stopFollowing();
  // The buttons as the history allows.
  void onHistory();
  void undo();
  void redo();
  void onKeyDown(platform::events::Event& event);
  // The status label's own text again; shown only in live play.
  void revertMessage();
  // Drops a message's pending revert.
  void cancelMessage();

  // The window it steps the history of; it dies with it.
  BehaviorWindow& window;
  // The revert of the message shown (0: none).
  std::uint32_t messageTimer = 0;

 private:
  void showMessage(const std::string& message);
  platform::events::Subscription history_;
};

}  // namespace ui
