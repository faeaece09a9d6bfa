/*
 * Implements the timer's start, stop and tick; the TimerQueue holds running timers and calls tick
 * once their due time has come. Every start and stop raises the generation, which lets the queue
 * recognise an entry it collected before the change.
 */
#include "platform/app/Timer.hpp"

#include <cmath>
#include <string>

#include "platform/app/TimerEvent.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Trace.hpp"

namespace platform::app {

namespace {
double checkedDelay(double ms) {
  if (std::isfinite(ms) && ms >= 0) return ms;
  TRACE("ERROR: invalid timer delay " + std::to_string(ms) + ", using 0");
  return 0;
}
}  // namespace

Timer::Timer(double delay, int repeatCount) : delay_(checkedDelay(delay)), repeatCount_(repeatCount) {}

void Timer::set_delay(double ms) {
  delay_ = checkedDelay(ms);
  if (running_) schedule(system::Clock::now() + delay_);
}

void Timer::set_repeatCount(int count) {
  repeatCount_ = count;
  if (running_ && repeatCount_ > 0 && currentCount_ >= repeatCount_) stop();
}

// The tick count carries on from where it stood; only reset clears it.
void Timer::start() {
  if (running_) return;
  auto self = std::static_pointer_cast<Timer>(weak_from_this().lock());
  if (!self) {
    TRACE("ERROR: a timer must be made with std::make_shared to run");
    return;
  }
  running_ = true;
  ++generation_;
  order_ = TimerQueue::instance().nextOrder();
  schedule(system::Clock::now() + delay_);
  TimerQueue::instance().add(self);
}

void Timer::stop() {
  if (!running_) return;
  running_ = false;
  ++generation_;
  TimerQueue::instance().remove(this);
}

void Timer::reset() {
  stop();
  currentCount_ = 0;
}

void Timer::schedule(double due) { due_ = due; }

void Timer::tick(double now) {
  auto self = shared_from_this();  // a handler may drop the last other reference
  ++currentCount_;
  const bool last = repeatCount_ > 0 && currentCount_ >= repeatCount_;
  if (last) {
    // Stops before the events go out, so a handler already sees the timer stopped and may start it
    // again.
    stop();
  } else {
    // Keep the rhythm when on time; after a late tick count the next delay from now.
    double next = due_ + delay_;
    // With a delay of 100 and a tick due at 1000, running at 1010 gives 1100, but running at 1130
    // gives 1230.
    schedule(next > now ? next : now + delay_);
  }
  dispatchEvent(std::make_shared<TimerEvent>(TimerEvent::TIMER));
  // `last` was settled before the handlers ran, so this is sent even if one of them restarted the
  // timer.
  if (last) dispatchEvent(std::make_shared<TimerEvent>(TimerEvent::TIMER_COMPLETE));
}

}  // namespace platform::app
