#pragma once
#include <cstdint>

#include "platform/events/EventDispatcher.hpp"

namespace platform::app {

class TimerQueue;

// A timer on the main loop: after each `delay` milliseconds it sends "timer"; after `repeatCount`
// ticks (0 = without end) it stops and sends "timerComplete". Timers are checked once per frame
// (TimerQueue::runDue), so a timer ticks at most once per frame and a late tick is not made up:
// a 5 ms timer at 60 frames per second ticks once a frame.
//
// Create it with std::make_shared: while it runs, the timer queue keeps it alive, so a started
// timer that nobody holds still ticks (until it stops).
class Timer : public events::EventDispatcher {
 public:
  explicit Timer(double delay, int repeatCount = 0);

  double get_delay() const { return delay_; }
  // On a running timer the new delay counts from now.
  void set_delay(double ms);
  int get_repeatCount() const { return repeatCount_; }
  // A count reached already stops a running timer.
  void set_repeatCount(int count);
  int get_currentCount() const { return currentCount_; }
  bool get_running() const { return running_; }

  void start();
  void stop();
  // Stops the timer and sets its count back to 0.
  void reset();

 private:
  friend class TimerQueue;
  void tick(double now);
  void schedule(double due);

  double delay_;
  int repeatCount_;
  int currentCount_ = 0;
  bool running_ = false;
  double due_ = 0;              // clock time of the next tick
  std::uint64_t generation_ = 0;  // changes on every start and stop, so a stale queue entry is ignored
  std::uint64_t order_ = 0;       // start order, for ticks due at the same time
};

}  // namespace platform::app
