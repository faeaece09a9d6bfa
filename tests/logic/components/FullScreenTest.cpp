// The Full Screen block hands the controller the scale mode and force of each input and fires nothing.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "base/RunState.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "logic/components/FullScreen.hpp"
#include "logic/logic/LogicBlockSupport.hpp"
#include "platform/display/Stage.hpp"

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
  struct Controller : IController {
    std::vector<FullScreenCall>& calls;
    explicit Controller(std::vector<FullScreenCall>& c) : calls(c) {}
    void toggleFullscreen(std::optional<ScaleMode> mode, std::optional<bool> force) override {
      calls.push_back({mode, force});
    }
  };
  FullScreenBlockTest() { RunHooks::install(std::make_shared<Controller>(calls)); }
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
                                                          Dynamic::record({{"smIdx", 2.5}}));
  EXPECT_TRUE(trace.contains("smIdx decoded:2.5"));
  EXPECT_TRUE(trace.contains("smIdx validated:2"));
  EXPECT_EQ(block->data().field("smIdx").toNumber(), 2);
  // Without a controller (inside tests, or before one is built) the block only traces.
  RunHooks::install(nullptr);
  send(block, placed, 0);
  EXPECT_TRUE(calls.empty());
}

class FullScreenGameTest : public shelltest::ShellTest {};

TEST_F(FullScreenGameTest, TheControllerSwitchesTheStage) {
  using platform::display::StageDisplayState;
  auto builder = startFixtureGame();
  ASSERT_TRUE(builder);
  auto stage = app_->stage();
  testblocks::Graph graph;
  auto block = graph.add("logic.components.FullScreen", std::nullopt, Dynamic::record({{"smIdx", 1}}));
  const auto send = [&](std::int32_t input) { logic::Node::deliver(*block, nullptr, input, {}, {}, nullptr); };

  send(1);  // off: normal display without a scale mode
  EXPECT_EQ(stage->get_displayState(), StageDisplayState::Normal);
  EXPECT_EQ(RunState::scaleMode, ScaleMode::None);
  send(0);
  RunState::scaleMode = ScaleMode::Stretch;
  send(0);  // on again: stays in full screen and applies the mode again
  EXPECT_EQ(stage->get_displayState(), StageDisplayState::FullScreenInteractive);
  EXPECT_EQ(RunState::scaleMode, ScaleMode::Zoom);
  send(2);
  EXPECT_EQ(stage->get_displayState(), StageDisplayState::Normal);
  send(2);
  EXPECT_EQ(stage->get_displayState(), StageDisplayState::FullScreenInteractive);
}

}  // namespace
