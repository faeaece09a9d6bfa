// The Ease block: per-entity eases over seconds of frame time, the end on the exact value, angles the short
// way round, pause and resume, the curve choice, and the block's run flag across entities and resets.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "logic/logic/Ease2.hpp"
#include "logic/logic/EaseFixture.hpp"
#include "platform/system/Trace.hpp"

namespace {

using easefixture::Log;
using logic::logic::Ease2;
using platform::Dynamic;
namespace easing = logic::logic::easing;

Dynamic ease2Record(double from, double to, bool smartRot = false, double duration = 1) {
  return Dynamic::record({{"duration", duration},
                          {"from", from},
                          {"to", to},
                          {"easeFunc", "Quadratic"},
                          {"easeType", Ease2::EASE_IN},
                          {"smartRot", smartRot}});
}

class Ease2Test : public easefixture::EaseTest {};

TEST_F(Ease2Test, StartEasesOverTheDurationAndEndsWithTheExactValueOnOutThenDone) {
  auto block = ease<Ease2>("logic.logic.Ease2", ease2Record(0, 100));
  EXPECT_EQ(block->easingFunction, easing::quadIn);
  auto entity = running(1);
  frame({entity}, 7);
  EXPECT_EQ(sent(), Log{});
  EXPECT_FALSE(block->get_active());

  send(block, entity, 3, 1.0, 8);
  EXPECT_EQ(sent(), (Log{{0, 0}}));
  EXPECT_TRUE(block->get_active());
  frame({entity}, 8.5);
  EXPECT_EQ(sent(), (Log{{0, 25}}));
  // The last frame is late: its value would be 144, but the ease ends on the end value.
  frame({entity}, 9.2);
  EXPECT_EQ(sent(), (Log{{0, 100}, {1, 100}}));
  EXPECT_FALSE(block->get_active());
  frame({entity}, 9.5);
  EXPECT_EQ(sent(), Log{});

  send(block, entity, 4, 1.0, 20);
  frame({entity}, 20.5);
  frame({entity}, 21);
  EXPECT_EQ(sent(), (Log{{0, 100}, {0, 75}, {0, 0}, {1, 0}}));
}

TEST_F(Ease2Test, SmartRotationTurnsTheShortWayAndEndsOnTheGivenAngle) {
  struct Case {
    double from, to;
    Log log;  // at the start, half way, at the end
  };
  const Case cases[] = {
      {350, 10, {{0, 350}, {0, 355}, {0, 10}, {1, 10}}},   // +20, through 360
      {10, 350, {{0, 10}, {0, 5}, {0, 350}, {1, 350}}},    // -20
      {0, 180, {{0, 0}, {0, 45}, {0, 180}, {1, 180}}},     // exactly half a turn stays
      {180, 0, {{0, 180}, {0, 135}, {0, 0}, {1, 0}}},
      {0, 900, {{0, 0}, {0, 45}, {0, 900}, {1, 900}}},     // 900 folds to 180
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    graph = testblocks::Graph();
    auto block = ease<Ease2>("logic.logic.Ease2", ease2Record(c.from, c.to, true));
    auto entity = running(1);
    send(block, entity, 3, 1.0, 2);
    frame({entity}, 2.5);
    frame({entity}, 3);
    EXPECT_EQ(sent(), c.log);
  }
}

TEST_F(Ease2Test, PauseHoldsTheEaseAndResumeContinuesWhereItStopped) {
  auto block = ease<Ease2>("logic.logic.Ease2", ease2Record(0, 100));
  auto entity = running(1);
  send(block, entity, 3, 1.0, 8);
  frame({entity}, 8.25);
  send(block, entity, 5, 1.0, 8.25);  // pause: nothing sent, the block stops
  EXPECT_FALSE(block->get_active());
  frame({entity}, 10);
  EXPECT_EQ(sent(), (Log{{0, 0}, {0, 6.25}}));

  send(block, entity, 5, 1.0, 13.25);  // resume: the current value at once
  frame({entity}, 13.75);
  frame({entity}, 13.9);
  frame({entity}, 14);
  const Log log = sent();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0], (easefixture::Sent{0, 6.25}));
  EXPECT_EQ(log[1], (easefixture::Sent{0, 56.25}));
  EXPECT_NEAR(log[2].num, 81, 1e-9);
  EXPECT_EQ((Log{log[3], log[4]}), (Log{{0, 100}, {1, 100}}));
}

TEST_F(Ease2Test, TimeFromAndToChangeOnlyTheEntitysEaseAndABadTimeGivesTheShortestDuration) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const logic::SignalNum time : {logic::SignalNum(0.0), logic::SignalNum(-3.0), logic::SignalNum(), logic::SignalNum(nan)}) {
    SCOPED_TRACE(time ? std::to_string(*time) : "none");
    graph = testblocks::Graph();
    auto block = ease<Ease2>("logic.logic.Ease2", ease2Record(0, 100));
    auto entity = running(1);
    auto other = running(2);
    send(block, entity, 0, time, 8);
    send(block, entity, 1, std::nullopt, 8);
    send(block, entity, 2, 40.0, 8);
    EXPECT_EQ(sent(), Log{});  // these inputs send nothing
    EXPECT_EQ(block->stateOf(entity)->duration, Ease2::MIN_DURATION);
    EXPECT_EQ(block->stateOf(entity)->from, 0);
    send(block, entity, 3, 1.0, 8);
    send(block, other, 3, 1.0, 8);
    frame({entity, other}, 8.02);
    EXPECT_EQ(sent(entity), (Log{{0, 0}, {0, 40}, {1, 40}}));
    EXPECT_EQ(block->stateOf(other)->duration, 1);
    EXPECT_EQ(block->stateOf(other)->to, 100);
  }
}

TEST_F(Ease2Test, TheCurveComesFromNameAndVariantAndABadChoiceKeepsThePreviousOne) {
  platform::system::TraceCapture trace;
  auto fresh = ease<Ease2>("logic.logic.Ease2");
  EXPECT_EQ(fresh->easingFunction, easing::quadIn);  // a new block eases with the curve it shows

  auto block = ease<Ease2>("logic.logic.Ease2", Dynamic::record({{"easeFunc", "Cubic"}, {"easeType", 1}}));
  EXPECT_EQ(block->easingFunction, easing::cubicOut);
  // Every saved record carries the curve, so a copy eases the same.
  const Dynamic saved = block->data();
  auto copy = ease<Ease2>("logic.logic.Ease2", Dynamic::record({{"duration", saved.field("duration")},
                                                               {"easeFunc", saved.field("easeFunc")},
                                                               {"easeType", saved.field("easeType")}}));
  EXPECT_EQ(copy->easingFunction, easing::cubicOut);

  block->set_easeType(Ease2::EASE_IN_OUT);
  EXPECT_EQ(block->easingFunction, easing::cubicInOut);
  block->set_easeFunc("Linear");
  EXPECT_EQ(block->easingFunction, easing::linear);
  block->set_easeFunc("Quadratic");
  block->set_easeType(3);
  EXPECT_EQ(block->easingFunction, easing::quadInOut);
  trace.clear();
  block->set_easeFunc("Smooth");
  EXPECT_EQ(block->easingFunction, easing::quadInOut);
  EXPECT_EQ(trace.messages(), std::vector<std::string>{"Invalid ease type:Smooth"});
}

TEST_F(Ease2Test, EntitiesEaseIndependentlyAndTheBlockRunsUntilTheLastOneEnds) {
  auto block = ease<Ease2>("logic.logic.Ease2", ease2Record(0, 100));
  auto a = running(1);
  auto b = running(2);
  send(block, a, 3, 1.0, 8);
  send(block, b, 3, 1.0, 8.5);
  sent();
  frame({a, b}, 9);
  EXPECT_EQ(sent(a), (Log{{0, 100}, {1, 100}}));
  EXPECT_TRUE(block->get_active());
  frame({a, b}, 9.25);
  EXPECT_EQ(sent(), (Log{{0, 56.25}}));
  frame({a, b}, 9.5);
  EXPECT_EQ(sent(), (Log{{0, 100}, {1, 100}}));
  EXPECT_FALSE(block->get_active());
}

TEST_F(Ease2Test, ASpawnedEntityListsTheBlockOnceAndItsStateGoesWithIt) {
  auto block = ease<Ease2>("logic.logic.Ease2");
  auto spawned = running(-3);
  auto placed = running(4);
  send(block, spawned, 3, 1.0, 1);
  send(block, spawned, 1, 5.0, 1);
  send(block, placed, 3, 1.0, 1);
  ASSERT_EQ(spawned->nodeRefs->size(), 1u);
  EXPECT_EQ(spawned->nodeRefs->front().lock(), block);
  EXPECT_TRUE(placed->nodeRefs->empty());
  spawned->cleanup();
  EXPECT_EQ(block->stateOf(spawned), nullptr);
  EXPECT_NE(block->stateOf(placed), nullptr);
}

TEST_F(Ease2Test, AResetDropsTheStatesOfResettableEntitiesAndStopsTheBlock) {
  for (const char* persistence : {"none", "global"}) {
    SCOPED_TRACE(persistence);
    graph = testblocks::Graph();
    graph.cls->persistence = persistence;
    auto block = ease<Ease2>("logic.logic.Ease2", ease2Record(0, 100));
    auto a = running(1);
    auto b = running(2);
    send(block, a, 3, 1.0, 8);
    logic::Node::resetAll(false);
    EXPECT_FALSE(block->get_active());
    frame({a}, 8.5);
    EXPECT_EQ(sent(), (Log{{0, 0}}));
    const bool kept = std::string(persistence) == "global";
    EXPECT_EQ(block->stateOf(a) != nullptr, kept);
    // A kept ease runs on, on its old start time, once another entity makes the block run.
    send(block, b, 3, 1.0, 8.5);
    frame({a}, 8.75);
    EXPECT_EQ(sent(), kept ? (Log{{0, 0}, {0, 56.25}}) : (Log{{0, 0}}));
  }
}

TEST_F(Ease2Test, SignalsFromOutAndDoneMayResetOrRestartTheBlock) {
  graph.cls->persistence = "none";
  auto block = ease<Ease2>("logic.logic.Ease2", ease2Record(0, 100));
  auto entity = running(1);
  // "done" linked back to "start": the ease runs again.
  auto restart = relayOn(block, 1);
  restart->onSignal = [&](const logic::EntityPtr& e, std::int32_t) { send(block, e, 3, 1.0, game::World::curTimeSecs); };
  send(block, entity, 3, 1.0, 8);
  frame({entity}, 9);
  // The relay comes first in the link order of "done": the restart's first value precedes the recorder's "done".
  EXPECT_EQ(sent(), (Log{{0, 0}, {0, 100}, {0, 0}, {1, 100}}));
  EXPECT_TRUE(block->get_active());

  // A reset in the middle of the last frame's "out": "done" still follows, with the end value.
  restart->onSignal = nullptr;
  auto resetter = relayOn(block, 0);
  resetter->onSignal = [&](const logic::EntityPtr&, std::int32_t) { block->reset(false); };
  frame({entity}, 10);
  EXPECT_EQ(sent(), (Log{{0, 100}, {1, 100}}));
  EXPECT_EQ(block->stateOf(entity), nullptr);
}

TEST_F(Ease2Test, ASavedDurationBelowTheShortestIsTracedAndRaised) {
  platform::system::TraceCapture trace;
  auto block = ease<Ease2>("logic.logic.Ease2", ease2Record(0, 100, false, -2));
  EXPECT_EQ(block->get_duration(), Ease2::MIN_DURATION);
  EXPECT_TRUE(trace.contains("ERROR: ease duration -2"));
  auto entity = running(1);
  send(block, entity, 3, 1.0, 8);
  frame({entity}, 8.02);
  EXPECT_EQ(sent(), (Log{{0, 0}, {0, 100}, {1, 100}}));
}

}  // namespace
