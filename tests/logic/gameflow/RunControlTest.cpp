// The run-control blocks: RestartGame asks for the first level, Pause pauses and resumes the world and marks
// its class as running while paused, FrameRate sets the physics speed.
#include <gtest/gtest.h>

#include "base/RunState.hpp"
#include "game/SampleGameSupport.hpp"
#include "logic/gameflow/FlowLevel.hpp"
#include "logic/gameflow/FrameRate.hpp"
#include "logic/gameflow/Pause.hpp"
#include "logic/gameflow/RestartGame.hpp"
#include "model/BehaviorComponent.hpp"

namespace run_control_test {

using flow_level::FlowLevel;
using platform::Dynamic;

// The blocks have no result to return, so each test sends a signal and then looks at the state the
// block changes: the level's pending switch, the world's pause flag, the class's behaviour
// component or RunState::FPS. take() shows what was passed on, as output, number and text, and
// empties the log for the next step.
class RunControlTest : public FlowLevel {};

TEST_F(RunControlTest, RestartAsksForTheFirstLevelOnlyOnceTheLevelHasLoaded) {
  auto first = game::Level::create(Dynamic::record({{"id", 11}, {"name", "First"}, {"ordinal", 1}}));
  level->ordinal = 2;
  world->levels = {first, level};
  auto restart = wired<logic::gameflow::RestartGame>("logic.gameflow.RestartGame");
  ASSERT_TRUE(restart);

  // A level still loading refuses the restart completely: no level is asked for and the signal is
  // not passed on.
  level->loading = true;
  send(*restart, 0, 4);
  EXPECT_EQ(traced("Warning: Already restarting, refusing to do it again"), 1u);
  EXPECT_FALSE(level->nextLevel);
  EXPECT_TRUE(take().empty());

  level->loading = false;
  // The same signal now goes through, and output 0 passes its number and text on unchanged.
  send(*restart, 0, 4, std::string("t"));
  EXPECT_EQ(level->nextLevel, first);
  EXPECT_EQ(take(), std::vector<std::string>{"0:4:t:null"});

  // On the first level it restarts that one.
  world->levels = {level, first};
  // Without this the request from the previous step would still be pending. The first level is the
  // front of the list, not the lowest ordinal: the current level with ordinal 2 now stands before
  // the one with 1, and is the one chosen.
  level->nextLevel = nullptr;
  send(*restart, 0);
  EXPECT_EQ(level->nextLevel, level);
  level->unload();  // the fixture drops the level without unloading it; unloading ends the pending switch
  EXPECT_FALSE(level->nextLevel);
}

TEST_F(RunControlTest, PauseThenPlayInOneFrameEndsUnpausedAndFiresBoth) {
  auto pause = wired<logic::gameflow::Pause>("logic.gameflow.Pause");
  // Takes effect inside send(), with no frame in between; input 1 then resumes just as directly.
  // Each input answers on the output of its own number.
  send(*pause, 0, 5);
  EXPECT_TRUE(world->paused);
  send(*pause, 1, 5);
  EXPECT_FALSE(world->paused);
  EXPECT_EQ(take(), (std::vector<std::string>{"0:5:null:null", "1:5:null:null"}));
  EXPECT_EQ(traced("[Paused]:pause"), 1u);
  EXPECT_EQ(traced("[Paused]:play"), 1u);
}

TEST_F(RunControlTest, RunWhilePausedIsWrittenToTheClassWhenRestored) {
  const auto& component = cls->behaviors();
  struct Case {
    Dynamic rwp;
    bool expected;
  };
  const Case cases[] = {{true, true}, {false, false}, {1, true}, {Dynamic(), false}};
  for (const auto& c : cases) {
    // Starts from the opposite value, so a block that wrote nothing would fail. That matters most
    // for the empty record value, which has to write false and not leave the flag alone.
    component->runWhenPaused = !c.expected;
    // Creating the block is enough to write the flag to the class; no signal is sent.
    auto block = logic::Node::create("logic.gameflow.Pause", cls, Dynamic::record({{"rwp", c.rwp}}));
    EXPECT_EQ(component->runWhenPaused, c.expected) << c.rwp.toText();
    EXPECT_EQ(block->data().field("rwp"), Dynamic(c.expected));
  }
  // A saved value that is no flag is refused and changes nothing.
  component->runWhenPaused = true;
  trace.clear();
  // Unlike an absent value, text is refused with a trace line, so the true set above survives.
  logic::Node::create("logic.gameflow.Pause", cls, Dynamic::record({{"rwp", "up"}}));
  EXPECT_TRUE(component->runWhenPaused);
  EXPECT_EQ(traced("unable to deserialize property:rwp"), 1u);
}

TEST_F(RunControlTest, FrameRateSetsThePhysicsSpeedWithinOneToSixty) {
  auto rate = wired<logic::gameflow::FrameRate>("logic.gameflow.FrameRate");
  struct Case {
    logic::SignalNum wanted;
    double fps;
    std::string passed;
    const char* line;
  };
  // The speed is 900 divided by the wanted rate: 45 gives 20, 30 gives 30. Out of range the rate
  // is clamped first, so 0 counts as 1 and gives 900, and 120 counts as 60 and gives 15; the
  // clamped rate is also what passes on. The order matters: the last two cases expect the 30 left
  // by the one before them.
  const Case cases[] = {
      {0, 900, "0:1:null:null", "Error: framerate cannot be less than 1"},
      {120, 15, "0:60:null:null", "Error: framerate cannot be greater than 60"},
      {45, 20, "0:45:null:null", "New FPS:45"},
      {30, 30, "0:30:null:null", "New FPS:30"},
      // Without a number the speed stays and the signal goes on untouched.
      {std::nullopt, 30, "0:null:null:null", "Error: framerate without a number"},
      {std::nan(""), 30, "0:NaN:null:null", "Error: framerate without a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.passed);
    trace.clear();
    send(*rate, 0, c.wanted);
    EXPECT_DOUBLE_EQ(RunState::FPS, c.fps);
    EXPECT_EQ(take(), std::vector<std::string>{c.passed});
    EXPECT_EQ(traced(c.line), 1u);
  }
  // The table ends on 30, which is also the value after a reset. Moving to 15 first makes the
  // reset visible.
  send(*rate, 0, 60);
  EXPECT_DOUBLE_EQ(RunState::FPS, 15);
  logic::Node::resetAll(false);
  EXPECT_DOUBLE_EQ(RunState::FPS, 30);
}

}  // namespace

namespace run_control_game_test {

using platform::Dynamic;

// Follows the restart through a running game, from the second level back to the first, where the
// tests above only look at the request.
class RestartGameRun : public shelltest::SampleGameShell {};

TEST_F(RestartGameRun, TakesARunningGameBackToItsFirstLevel) {
  const auto meadow = launchSampleGame();
  ASSERT_TRUE(meadow);
  ASSERT_FALSE(meadow->smartObjects.empty());
  const auto world = game::World::get_instance();
  const auto cls = meadow->smartObjects.front()->entityClass;
  auto next = logic::Node::create("logic.gameflow.NextLevel", cls, Dynamic());
  logic::Node::deliver(*next, meadow->smartObjects.front(), 0, std::nullopt, std::nullopt, nullptr);
  // Waits for loading as well as for the switch, because RestartGame refuses while the current
  // level is still loading.
  ASSERT_TRUE(runUntil([&] { return world->get_level() != meadow && world->get_level()->get_loaded(); }, 600));
  const auto cavern = world->get_level();
  ASSERT_FALSE(cavern->smartObjects.empty());

  auto restart = logic::Node::create("logic.gameflow.RestartGame", cls, Dynamic());
  // Starts only now, so the lines found below come from the restart and not from the launch or the
  // first switch.
  platform::system::TraceCapture cap;
  logic::Node::deliver(*restart, cavern->smartObjects.front(), 0, std::nullopt, std::nullopt, nullptr);
  EXPECT_TRUE(cap.contains("Restart!"));
  // The globals are already empty when the signal returns, before the switch has taken place.
  EXPECT_TRUE(game::Level::globals.empty());
  ASSERT_TRUE(runUntil([&] { return world->get_level() != cavern; }, 30));
  EXPECT_EQ(world->get_level()->get_name(), meadow->get_name());
  // A second restart while the first level loads is refused.
  ASSERT_FALSE(world->get_level()->get_loaded());
  // The first level is current but not yet loaded, the same state that the loading flag fakes in
  // RunControlTest. The refusal must not disturb the load, which still has to finish below.
  logic::Node::deliver(*restart, cavern->smartObjects.front(), 0, std::nullopt, std::nullopt, nullptr);
  EXPECT_TRUE(cap.contains("Warning: Already restarting, refusing to do it again"));
  ASSERT_TRUE(runUntil([&] { return world->get_level()->get_loaded(); }, 600));
}

}  // namespace run_control_game_test
