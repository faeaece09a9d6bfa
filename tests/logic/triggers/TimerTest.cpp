// The Timer trigger: per-entity timers on the frame clock (tenths of a second), both restart rules, manual
// and auto start with the status the links decide.
#include <gtest/gtest.h>

#include "logic/Link.hpp"
#include "logic/support/TestBlocks.hpp"
#include "logic/triggers/Timer.hpp"
#include "logic/triggers/TriggerSupport.hpp"
#include "platform/system/Trace.hpp"

namespace {

using logic::triggers::Timer;
using logic::triggers::TimerState;
using platform::Dynamic;
using Times = std::vector<double>;

Dynamic saved(double delay, std::int32_t count, std::int32_t version) {
  return Dynamic::record({{"delay", delay}, {"count", count}, {"version", version}});
}

class TimerTriggerTest : public triggersupport::TriggerTest {
 protected:
  // Runs a frame at each time for the entities; the times at which the timer fired for `watched`.
  Times firesAt(const std::vector<std::shared_ptr<core::Entity>>& entities, const Times& times,
                std::int32_t watched = 1) {
    Times out;
    for (double t : times) {
      frame(entities, t);
      for (std::int32_t id : fired())
        if (id == watched) out.push_back(t);
    }
    return out;
  }
};

TEST_F(TimerTriggerTest, DefaultTimerAutoStartsAfterALevelLoadAndFiresOnceASecondAfterEachEntitysFirstFrame) {
  auto timer = trigger<Timer>("logic.triggers.Timer");
  logic::Node::resetAll(false);
  EXPECT_EQ(timer->get_status(), "auto start");
  EXPECT_TRUE(timer->get_active());

  auto a = running(1);
  auto b = running(2);
  std::vector<std::pair<double, std::int32_t>> log;
  for (double t : {5.0, 5.9, 6.0, 6.1, 7.0, 8.0, 20.0}) {
    frame(t < 5.9 ? std::vector{a} : std::vector{a, b}, t);
    for (std::int32_t id : fired()) log.emplace_back(t, id);
  }
  EXPECT_EQ(log, (std::vector<std::pair<double, std::int32_t>>{{6.0, 1}, {7.0, 2}}));
  EXPECT_EQ(timer->timerOf(a)->state, TimerState::Complete);
  EXPECT_EQ(timer->timerOf(b)->state, TimerState::Complete);
}

TEST_F(TimerTriggerTest, FiresOnTheFrameClockUnderEitherRestartRule) {
  struct Case {
    const char* name;
    Dynamic record;
    Times frames;
    Times fires;
  };
  const Case cases[] = {
      {"version 2 keeps the phase", saved(10, 0, 2), {10.0, 11.05, 12.02}, {11.05, 12.02}},
      {"version 1 drops the overshoot", saved(10, 0, 1), {10.0, 11.05, 12.02}, {11.05}},
      {"version 2 more than a period late", saved(10, 0, 2), {10.0, 13.5, 14.4, 14.5}, {13.5, 14.5}},
      {"repeat forever", saved(10, 0, 1), {10, 11, 12, 13}, {11, 12, 13}},
      {"a count of two completes", saved(10, 2, 1), {10, 11, 12, 13, 14}, {11, 12}},
      {"no delay fires every frame", saved(0, 0, 1), {10.0, 10.033, 10.066}, {10.0, 10.033, 10.066}},
      {"a negative delay too", saved(-5, 0, 2), {10.0, 10.033}, {10.0, 10.033}},
      {"missing keys read as 0", Dynamic::object(), {10.0, 10.033}, {10.0, 10.033}},
      // A paused stretch counts toward the delay; the first frame after it fires once.
      {"a late frame fires once", saved(10, 0, 1), {10, 40, 40.5, 41}, {40, 41}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    graph = testblocks::Graph();
    auto timer = trigger<Timer>("logic.triggers.Timer", c.record);
    const Dynamic written = timer->data();
    for (const char* key : {"delay", "count", "version"})
      EXPECT_EQ(written.field(key).toNumber(), c.record.field(key).toNumber()) << key;
    logic::Node::resetAll(false);
    EXPECT_EQ(firesAt({running(1)}, c.frames), c.fires);
  }
}

TEST_F(TimerTriggerTest, ALinkToStartMeansManualStartUntilItIsRemoved) {
  auto timer = trigger<Timer>("logic.triggers.Timer");
  auto source = graph.recorder();
  auto link = testblocks::Graph::link(source, 0, timer, 0);
  EXPECT_EQ(timer->get_status(), "manual start");
  logic::Node::resetAll(false);
  EXPECT_EQ(timer->get_status(), "manual start");

  auto entity = running(1);
  const auto start = [&] { source->evaluateOutputs(entity, 0, 1.0, std::nullopt, nullptr); };
  EXPECT_TRUE(firesAt({entity}, {5, 6}).empty());
  EXPECT_EQ(timer->timerOf(entity)->state, TimerState::Waiting);
  start();
  // The period begins at the frame after the signal; another start while running changes nothing.
  EXPECT_EQ(firesAt({entity}, {6.5}), Times{});
  start();
  EXPECT_EQ(firesAt({entity}, {7.0, 7.5, 8.0}), Times{7.5});
  // Complete until started again.
  start();
  EXPECT_EQ(firesAt({entity}, {8.25, 9.0, 9.25}), Times{9.25});

  // A second link; removing one of the two leaves it manual.
  auto second = testblocks::Graph::link(graph.recorder(), 0, timer, 0);
  timer->onLinkChanged(second, 2);
  second->cleanup();
  EXPECT_EQ(timer->get_status(), "manual start");
  // Removing the last one: auto start, and the block runs.
  timer->set_active(false);
  timer->onLinkChanged(link, 2);
  link->cleanup();
  EXPECT_EQ(timer->get_status(), "auto start");
  EXPECT_TRUE(timer->get_active());
}

TEST_F(TimerTriggerTest, DelayAndResetInputsActOnOneEntityAndTheBlockSettingsResetEveryRecord) {
  auto timer = trigger<Timer>("logic.triggers.Timer", saved(10, 0, 1));
  logic::Node::resetAll(false);
  auto a = running(1);
  auto b = running(2);
  firesAt({a, b}, {1.0});
  timer->evaluate(a, 2, 5.0, std::nullopt, nullptr);  // half a second, applied to the running period
  EXPECT_EQ(firesAt({a, b}, {1.5, 2.0}), (Times{1.5, 2.0}));
  timer->evaluate(b, 1, std::nullopt, std::nullopt, nullptr);  // back to Waiting: auto start restarts it
  EXPECT_EQ(firesAt({a, b}, {2.5, 3.0, 3.5}, 2), Times{3.5});

  timer->set_delay(20);
  EXPECT_EQ(timer->timerOf(a)->state, TimerState::Waiting);
  EXPECT_EQ(timer->timerOf(a)->delayDS, 20);
  EXPECT_EQ(firesAt({a}, {4.0, 5.5, 6.0}), Times{6.0});
  timer->evaluate(a, 2, std::nullopt, std::nullopt, nullptr);  // no number: no delay
  EXPECT_EQ(firesAt({a}, {6.1, 6.2}), (Times{6.1, 6.2}));
}

TEST_F(TimerTriggerTest, RecordsGoWithSpawnedEntitiesAndKeepNoEntityAlive) {
  auto timer = trigger<Timer>("logic.triggers.Timer");
  logic::Node::resetAll(false);
  auto spawned = running(-3);
  auto placed = running(4);
  frame({spawned, placed}, 1.0);
  ASSERT_EQ(spawned->nodeRefs->size(), 1u);
  EXPECT_TRUE(placed->nodeRefs->empty());
  spawned->cleanup();
  EXPECT_EQ(timer->timerOf(spawned), nullptr);
  EXPECT_EQ(timer->timers.size(), 1u);

  std::weak_ptr<core::Entity> gone = placed;
  placed.reset();
  EXPECT_TRUE(gone.expired());
  logic::Node::resetAll(false);
  EXPECT_TRUE(timer->timers.empty());

  platform::system::TraceCapture trace;
  timer->evaluate(nullptr, 0, 1.0, std::nullopt, nullptr);
  EXPECT_TRUE(trace.contains("timer signal without an entity"));
  EXPECT_TRUE(timer->timers.empty());
}

}  // namespace
