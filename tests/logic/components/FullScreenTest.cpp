// The Full Screen block hands the controller the scale mode and force of each input and fires nothing; the
// Exit block ends the application at the end of the frame, and nothing acts after it in that frame.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/RunState.hpp"
#include "logic/components/FullScreen.hpp"
#include "logic/logic/LogicBlockSupport.hpp"
#include "platform/app/Application.hpp"

namespace {

using logic_blocks::LogicBlockTest;
using platform::Dynamic;

struct FullScreenCall {
  std::optional<ScaleMode> mode;
  std::optional<bool> force;
  bool operator==(const FullScreenCall&) const = default;
};

class FullScreenBlockTest : public LogicBlockTest {
 protected:
  FullScreenBlockTest() {
    RunHooks::toggleFullscreen = [this](std::optional<ScaleMode> mode, std::optional<bool> force) {
      calls.push_back({mode, force});
    };
  }
  std::vector<FullScreenCall> calls;
};

TEST_F(FullScreenBlockTest, EachInputAsksTheControllerAndNoOutputFires) {
  struct Case {
    Dynamic smIdx;
    std::int32_t input;
    std::optional<FullScreenCall> call;
  };
  const std::vector<Case> cases = {
      {2.0, 0, FullScreenCall{ScaleMode::Letterbox, true}},  // a float from a saved record truncates
      {4, 0, FullScreenCall{ScaleMode::ExpandView, true}},
      {1, 1, FullScreenCall{std::nullopt, false}},  // "off" never names a mode
      {3.7, 2, FullScreenCall{ScaleMode::Stretch, std::nullopt}},
      {7, 0, FullScreenCall{std::nullopt, true}},  // no such mode: full screen keeps the current one
      {0, 3, std::nullopt},                        // no such input
  };
  for (const auto& c : cases) {
    calls.clear();
    trace.clear();
    auto block = this->block<logic::components::FullScreen>("logic.components.FullScreen", {0, 1, 0},
                                                             Dynamic::record({{"smIdx", c.smIdx}}));
    send(block, placed, c.input, 5, std::string("t"));
    SCOPED_TRACE(c.smIdx.toText() + " input " + std::to_string(c.input));
    EXPECT_TRUE(trace.contains("Full screen called"));
    if (c.call) {
      EXPECT_EQ(calls, std::vector<FullScreenCall>{*c.call});
    } else {
      EXPECT_TRUE(calls.empty());
      EXPECT_EQ(traced("ERROR: invalid index when entering FullScreen"), 1u);
    }
    EXPECT_TRUE(sent().empty());
  }
}

TEST_F(FullScreenBlockTest, SavedModeIsTracedAndWrittenBack) {
  auto block = this->block<logic::components::FullScreen>("logic.components.FullScreen", {},
                                                          Dynamic::record({{"smIdx", 2.0}}));
  EXPECT_TRUE(trace.contains("smIdx decoded:2"));
  EXPECT_TRUE(trace.contains("smIdx validated:2"));
  EXPECT_EQ(block->data().field("smIdx").toNumber(), 2);
  // Without a controller (inside tests, or before one is built) the block only traces.
  RunHooks::toggleFullscreen = nullptr;
  send(block, placed, 0);
  EXPECT_TRUE(calls.empty());
}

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

}  // namespace
