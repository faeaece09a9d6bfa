// The Exit block ends the application at the end of the frame with code 0, and no block acts after it in that
// frame: neither the rest of its signal chain nor the triggers of entities still to think.
#include <gtest/gtest.h>

#include "logic/logic/LogicBlockSupport.hpp"
#include "logic/triggers/Always.hpp"
#include "logic/triggers/TriggerLevel.hpp"
#include "platform/app/Application.hpp"

namespace {

using logic_blocks::LogicBlockTest;

class ExitBlockTest : public LogicBlockTest {};

TEST_F(ExitBlockTest, EndsTheRunAtTheEndOfTheFrameAndNothingActsAfterIt) {
  platform::app::Application app(platform::app::Application::headlessConfig());
  // A Clock fires its outputs in turn: the first reaches the Exit block, the later ones a recorder.
  auto source = block<logic::Node>("logic.components.Clock", {});
  auto exit = graph.add("logic.components.ExitGame");
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->inputs.size(), 1u);
  EXPECT_TRUE(exit->outputs.empty());
  testblocks::Graph::link(source, 0, exit, 0);
  for (std::size_t k = 1; k < 4; ++k) testblocks::Graph::link(source, k, recorder, 0);

  app.callLater([&] { send(source, placed, 0); });
  app.runFrames(1);
  EXPECT_EQ(traced("!!!    EXIT GAME CALLED     !!"), 1u);
  EXPECT_TRUE(app.exitRequested());
  EXPECT_EQ(app.exitCode(), 0);
  EXPECT_TRUE(sent().empty()) << "the outputs after the exit fired";
  // Later signals of the same frame are refused too.
  send(recorder, placed, 0, 2);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(app.run(), 0);  // the loop ends without another frame
}

class ExitGameLevelTest : public trigger_level::TriggerLevel {};

TEST_F(ExitGameLevelTest, EntitiesStillToThinkDoNotRunAfterTheExit) {
  platform::app::Application app(platform::app::Application::headlessConfig());
  auto cls = makeClass(41, "Quitter");
  auto always = block<logic::triggers::Always>("logic.triggers.Always", cls);
  ASSERT_TRUE(always);
  auto exit = logic::Node::create("logic.components.ExitGame", cls, platform::Dynamic());
  logic::Link::connect(always->outputs.at(0), exit->inputs.at(0));
  place(cls, 1, 0, 0);
  place(cls, 2, 64, 0);
  frames(1);
  EXPECT_TRUE(app.exitRequested());
  EXPECT_EQ(traced("EXIT GAME CALLED"), 1u);
  for (const auto id : probe->entities) EXPECT_EQ(id, 1) << "an entity thought after the exit";
  frames(1);
  EXPECT_EQ(traced("EXIT GAME CALLED"), 1u);
}

}  // namespace
