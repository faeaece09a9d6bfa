#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/app/Application.hpp"
#include "platform/app/Timer.hpp"
#include "platform/app/TimerEvent.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Trace.hpp"

namespace {

using platform::events::Listener;
using platform::app::Application;
using platform::app::Timer;
using platform::app::TimerEvent;
using platform::app::TimerQueue;
using platform::events::Event;

// 50 frames per second: 20 ms frames, exact in floating point.
class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override { app.stage()->set_frameRate(50); }

  // Runs frames 1..n and records at which frame each entry of `log` was written.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      ++frame;
      app.stepFrame();
    }
  }
  void note(const std::string& what) { log.push_back(what + "@" + std::to_string(frame)); }
  void record(const std::shared_ptr<Timer>& timer, const std::string& name) {
    timer->addEventListener(TimerEvent::TIMER, Listener([this, name](Event&) { note(name); }));
    timer->addEventListener(TimerEvent::TIMER_COMPLETE, Listener([this, name](Event&) { note(name + " complete"); }));
  }

  Application app{Application::headlessConfig()};
  int frame = 0;
  std::vector<std::string> log;
};

TEST_F(TimerTest, RepeatingTimerTicksOnTimeThenCompletes) {
  auto timer = std::make_shared<Timer>(100, 3);
  record(timer, "t");
  timer->start();
  EXPECT_TRUE(timer->get_running());
  frames(20);
  EXPECT_EQ(log, (std::vector<std::string>{"t@5", "t@10", "t@15", "t complete@15"}));
  EXPECT_FALSE(timer->get_running());
  EXPECT_EQ(timer->get_currentCount(), 3);

  // Started again without a reset it counts on, so its next tick is past the count and completes.
  log.clear();
  timer->start();
  frames(5);
  EXPECT_EQ(log, (std::vector<std::string>{"t@25", "t complete@25"}));
  EXPECT_EQ(timer->get_currentCount(), 4);
  timer->reset();
  EXPECT_EQ(timer->get_currentCount(), 0);
}

TEST_F(TimerTest, ShortTimerTicksAtMostOncePerFrame) {
  auto fast = std::make_shared<Timer>(5);     // four delays per frame
  auto zero = std::make_shared<Timer>(0, 2);  // ends after two frames
  fast->start();
  zero->start();
  frames(4);
  EXPECT_EQ(fast->get_currentCount(), 4);
  EXPECT_EQ(zero->get_currentCount(), 2);
  EXPECT_FALSE(zero->get_running());
}

TEST_F(TimerTest, LateTickIsNotMadeUp) {
  auto timer = std::make_shared<Timer>(30);
  timer->start();
  platform::system::Clock::advance(95);  // a stall: three delays pass without a frame
  frames(1);
  EXPECT_EQ(timer->get_currentCount(), 1);
  frames(1);  // the next delay counts from the late tick
  EXPECT_EQ(timer->get_currentCount(), 1);
  frames(1);
  EXPECT_EQ(timer->get_currentCount(), 2);
}

TEST_F(TimerTest, StoppingInsideTheHandlerAndChangingARunningTimer) {
  auto once = std::make_shared<Timer>(40);
  once->addEventListener(TimerEvent::TIMER, Listener([&](Event&) {
    note("once");
    once->stop();
  }));
  once->start();
  auto shortened = std::make_shared<Timer>(200);
  record(shortened, "shortened");
  shortened->start();
  frames(2);
  shortened->set_delay(40);  // counts from now
  frames(6);
  EXPECT_EQ(log, (std::vector<std::string>{"once@2", "shortened@4", "shortened@6", "shortened@8"}));
  EXPECT_FALSE(once->get_running());
  EXPECT_EQ(once->get_currentCount(), 1);

  shortened->set_repeatCount(2);  // already ticked 3 times: stops at once, without a complete event
  EXPECT_FALSE(shortened->get_running());
}

TEST_F(TimerTest, UnheldRunningTimerKeepsTickingUntilItStops) {
  int ticks = 0;
  {
    auto timer = std::make_shared<Timer>(20, 3);
    timer->addEventListener(TimerEvent::TIMER, Listener([&](Event&) { ++ticks; }));
    timer->start();
  }
  frames(5);
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(TimerQueue::instance().empty());
}

TEST_F(TimerTest, DelayedCallsRunOnceInDueOrder) {
  platform::app::setTimeout([&] { note("b"); }, 60);
  platform::app::setTimeout([&] { note("a"); }, 50);
  auto cleared = platform::app::setTimeout([&] { note("cleared"); }, 20);
  platform::app::setTimeout(
      [&] {
        note("c");
        // Queued while the queue runs: never in the same frame, even with no delay.
        platform::app::setTimeout([&] { note("zero"); }, 0);
        app.callLater([&] { note("later"); });
      },
      60);
  EXPECT_NE(cleared, 0u);
  platform::app::clearTimeout(cleared);
  platform::app::clearTimeout(12345);  // unknown ids are ignored
  frames(6);
  EXPECT_EQ(log, (std::vector<std::string>{"a@3", "b@3", "c@3", "later@4", "zero@4"}));
}

TEST(TimerWithoutApplicationTest, QueueRunsOnTheManualClock) {
  using platform::system::Clock;
  const bool wasManual = Clock::isManual();
  Clock::setManual(false);
  const double real = Clock::now();
  Clock::setManual(true);
  // A whole start, never behind real time: sums of whole steps from it are exact.
  EXPECT_EQ(Clock::now(), std::floor(Clock::now()));
  EXPECT_GE(Clock::now(), real);
  auto timer = std::make_shared<Timer>(30, 2);
  int ticks = 0, completes = 0;
  timer->addEventListener(TimerEvent::TIMER, Listener([&](Event&) { ++ticks; }));
  timer->addEventListener(TimerEvent::TIMER_COMPLETE, Listener([&](Event&) { ++completes; }));
  timer->start();
  for (int i = 0; i < 10; ++i) {
    Clock::advance(10);
    TimerQueue::instance().runDue();
  }
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(completes, 1);

  // A timer not made with make_shared cannot run (the queue must be able to hold it).
  platform::system::TraceCapture cap;
  Timer local(10);
  local.start();
  EXPECT_FALSE(local.get_running());
  EXPECT_TRUE(cap.contains("make_shared"));
  TimerQueue::instance().reset();
  Clock::setManual(wasManual);
}

}  // namespace
