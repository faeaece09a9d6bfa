// The first version of the Ease block: eases counted in frames that start once both values are given, the end
// by reaching the end value, the one shared result, and the reset of every entity.
#include <gtest/gtest.h>

#include "logic/logic/Ease.hpp"
#include "logic/logic/EaseFixture.hpp"
#include "platform/system/Trace.hpp"

namespace {

using easefixture::Log;
using logic::logic::Ease;
using platform::Dynamic;

// Gives a block its start value on input 0 and its end value on input 1, runs logic frames and
// compares what reached the recorder. The signals collect in one shared list that sent() empties,
// so each check sees just what came since the one before. runToDone joins these pieces frame by
// frame, so a test can check the whole course of an ease.
class EaseFirstVersionTest : public easefixture::EaseTest {
 protected:
  // Frames until the block sends "done" for the entity (at most `cap`); the log of every frame's signals.
  Log runToDone(const logic::EntityPtr& entity, int cap = 1000) {
    Log log;
    for (int i = 0; i < cap; ++i) {
      frame({entity});
      const Log step = sent();
      log.insert(log.end(), step.begin(), step.end());
      // "done" follows the last "out" within the same frame, so the last signal of a step tells
      // the end. A frame without signals does not stop the loop; an ease that never ends stops at
      // the cap.
      if (!step.empty() && step.back().port == 1) break;
    }
    return log;
  }
};

TEST_F(EaseFirstVersionTest, DefaultsEaseOverAHundredFramesAndSignalTheEndWithOne) {
  auto block = ease<Ease>("logic.logic.Ease", Dynamic::record({{"duration", 100}, {"easing", "Quadratic"}}));
  EXPECT_TRUE(block->get_active());
  auto entity = running(1);
  frame({entity});
  send(block, entity, 0, 0.0);
  send(block, entity, 1, 100.0);
  EXPECT_EQ(sent(), Log{});

  const Log log = runToDone(entity);
  // One value for each of the 100 frames, plus the "done" that shares the last frame.
  ASSERT_EQ(log.size(), 101u);
  // The value is 100 * (frame / 100)^2: frame 1 gives 0.01, frame 50 gives 25 and frame 100 gives
  // 100.
  EXPECT_EQ(log[0], (easefixture::Sent{0, 0.01}));
  EXPECT_EQ(log[49], (easefixture::Sent{0, 25}));
  EXPECT_EQ((Log{log[99], log[100]}), (Log{{0, 100}, {1, 1}}));
  frame({entity});
  EXPECT_EQ(sent(), Log{});

  // The next ease needs both values again.
  send(block, entity, 1, 50.0);
  frame({entity});
  EXPECT_EQ(sent(), Log{});
  send(block, entity, 0, 100.0);
  frame({entity});
  const Log next = sent();
  ASSERT_EQ(next.size(), 1u);
  // From 100 to 50 the change is -50, so the first frame gives 100 - 50 * 0.0001 = 99.995.
  EXPECT_NEAR(next[0].num, 99.995, 1e-12);
}

TEST_F(EaseFirstVersionTest, AnEaseStartsOnlyOnceBothValuesAreGivenAndDiffer) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::int32_t, double>> inputs;
    bool runs;
  };
  const Case cases[] = {
      {"to alone", {{1, 100}}, false},
      {"from alone", {{0, 100}}, false},
      {"equal values", {{0, 5}, {1, 5}}, false},
      {"to then from", {{1, 5}, {0, 6}}, true},
      // -999 is the mark of a value not given.
      {"a value of -999", {{0, -999}, {1, 5}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The new graph's class does not have the earlier cases' blocks among its triggers, so the
    // frame runs this case's block alone.
    graph = testblocks::Graph();
    auto block = ease<Ease>("logic.logic.Ease");
    auto entity = running(1);
    for (const auto& [index, value] : c.inputs) send(block, entity, index, value);
    frame({entity});
    EXPECT_EQ(sent().size(), c.runs ? 1u : 0u);
  }
}

TEST_F(EaseFirstVersionTest, ADownwardEaseEndsWhenTheValueReachesTheEnd) {
  auto block = ease<Ease>("logic.logic.Ease", Dynamic::record({{"duration", 4}, {"easing", "Linear"}}));
  auto entity = running(1);
  send(block, entity, 0, 100.0);
  send(block, entity, 1, 0.0);
  // Each of the 4 frames takes off 100 / 4 = 25.
  EXPECT_EQ(runToDone(entity), (Log{{0, 75}, {0, 50}, {0, 25}, {0, 0}, {1, 1}}));
}

TEST_F(EaseFirstVersionTest, AnUnknownCurveIsTracedEveryFrameAndResendsTheBlocksLastResult) {
  platform::system::TraceCapture trace;
  auto block = ease<Ease>("logic.logic.Ease", Dynamic::record({{"duration", 100}, {"easing", "Quadratic"}}));
  auto a = running(1);
  auto b = running(2);
  for (const auto& entity : {a, b}) {
    send(block, entity, 0, 0.0);
    send(block, entity, 1, 100.0);
  }
  frame({a});
  block->easing = "Smooth";
  frame({b});
  frame({b});
  // b gets the value computed for a.
  EXPECT_EQ(sent(), (Log{{0, 0.01}, {0, 0.01}, {0, 0.01}}));
  EXPECT_EQ(trace.messages(), (std::vector<std::string>{"Invalid ease type:Smooth", "Invalid ease type:Smooth"}));
}

TEST_F(EaseFirstVersionTest, AResetForgetsEveryEntityAndAnEntityResetForgetsOne) {
  graph.cls->persistence = "global";
  auto block = ease<Ease>("logic.logic.Ease");
  auto a = running(1);
  auto b = running(2);
  for (const auto& entity : {a, b}) {
    send(block, entity, 0, 0.0);
    send(block, entity, 1, 100.0);
  }
  block->resetEntity(a);
  EXPECT_EQ(block->stateOf(a), nullptr);
  frame({a, b});
  // sent(a) filters by entity but empties the whole list, so b's signal from this frame is gone
  // too and cannot reach the last check.
  EXPECT_EQ(sent(a), Log{});
  ASSERT_NE(block->stateOf(b), nullptr);
  EXPECT_TRUE(block->stateOf(b)->active);

  logic::Node::resetAll(false);
  // The running ease of b goes as well, although the class has "global" persistence.
  EXPECT_TRUE(block->states.empty());
  EXPECT_TRUE(block->get_active());
  frame({a, b});
  EXPECT_EQ(sent(), Log{});
}

TEST_F(EaseFirstVersionTest, BothValuesGivenOnDoneStartTheNextEase) {
  auto block = ease<Ease>("logic.logic.Ease", Dynamic::record({{"duration", 2}, {"easing", "Linear"}}));
  auto entity = running(1);
  // A ping-pong: the end sends the values back the other way.
  auto relay = relayOn(block, 1);
  bool forward = true;
  // This runs inside the "done" signal. The block must have let go of the old values by then:
  // clearing them afterwards would lose the new pair and end the ping-pong after one ease.
  relay->onSignal = [&](const logic::EntityPtr& e, std::int32_t) {
    forward = !forward;
    send(block, e, 0, forward ? 0.0 : 10.0);
    send(block, e, 1, forward ? 10.0 : 0.0);
  };
  send(block, entity, 0, 0.0);
  send(block, entity, 1, 10.0);
  // Three eases of two frames each: up to 10, down to 0 and up again.
  for (int i = 0; i < 6; ++i) frame({entity});
  EXPECT_EQ(sent(), (Log{{0, 5}, {0, 10}, {1, 1}, {0, 5}, {0, 0}, {1, 1}, {0, 5}, {0, 10}, {1, 1}}));
}

TEST_F(EaseFirstVersionTest, ASpawnedEntityListsTheBlockOnceAndItsStateGoesWithIt) {
  auto block = ease<Ease>("logic.logic.Ease");
  auto spawned = running(-3);
  send(block, spawned, 0, 1.0);
  send(block, spawned, 1, 2.0);
  frame({spawned});
  // Two signals and a frame for the same entity still leave a single reference.
  ASSERT_EQ(spawned->nodeRefs->size(), 1u);
  EXPECT_EQ(spawned->nodeRefs->front().lock(), block);
  spawned->cleanup();
  EXPECT_TRUE(block->states.empty());
}

}  // namespace
