#pragma once
#include <memory>
#include <string>

#include "platform/events/Event.hpp"

namespace platform::app {

// Sent by a Timer: "timer" on every tick, "timerComplete" after the last one.
class TimerEvent : public events::Event {
 public:
  static constexpr const char* TIMER = "timer";
  static constexpr const char* TIMER_COMPLETE = "timerComplete";

  explicit TimerEvent(std::string type, bool bubbles = false, bool cancelable = false)
      : Event(std::move(type), bubbles, cancelable) {}

  std::shared_ptr<events::Event> clone() const override { return events::cloneEvent(*this); }

  // The display is redrawn once per frame anyway.
  void updateAfterEvent() {}
};

}  // namespace platform::app
