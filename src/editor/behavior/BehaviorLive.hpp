#pragma once
// Live play from the behaviour window: its play, pause and stop buttons (and the application's mode key) run
// the game under the graph, with the backdrop's face hidden so the level shows through and the status label
// naming what is watched. The window owns it.
#include "platform/events/Subscription.hpp"

namespace platform::events {
class Event;
}

namespace ui {

class BehaviorWindow;

class BehaviorLive {
 public:
  explicit BehaviorLive(BehaviorWindow& window) : window(window) {}
  BehaviorLive(const BehaviorLive&) = delete;
  BehaviorLive& operator=(const BehaviorLive&) = delete;

  void play();
  void pause();
  void stop();
  // The mode key: play when the window may, else stop.
  void onToggleMode(platform::events::Event& event);
  // Whether the game runs under the window.
  bool running() const;
  // Follows the application's mode key until the window closes.
  void followModeKey(bool follow);

  // The window it plays in; it dies with it.
  BehaviorWindow& window;

 private:
  platform::events::Subscription modeKey_;
};

}  // namespace ui
