// The strip's time side on a real window stepped logic frame by logic frame: the delay's timing, where stop
// returns to, a frame held during play, stepping with wrap-around, the onion skin and the frame budget.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assets/Animation.hpp"
#include "assets/Image.hpp"
#include "assets/SpriteSheet.hpp"
#include "editor/sprite/AnimationPanel.hpp"
#include "editor/sprite/AnimationStripFixture.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/text/TextField.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/NumericStepper.hpp"
#include "widgets/components/Style.hpp"

namespace animsplaytest {

using animstriptest::AnimationStripTest;

class AnimationPanelPlayTest : public AnimationStripTest {
 protected:
  void press(bool play) {
    panel->playBtn->set_selected(play);
    panel->playBtnHandler();
  }
  // The current frame after each of n logic frames.
  std::vector<std::int32_t> run(int n) {
    std::vector<std::int32_t> out;
    for (int i = 0; i < n; ++i) {
      editor->think();
      out.push_back(frame());
    }
    return out;
  }
  const std::shared_ptr<platform::display::BitmapData>& onion() const {
    return editor->editableBitmap->onionSkin->get_bitmapData();
  }
};

TEST_F(AnimationPanelPlayTest, TheDelayHoldsEachFrameForDelayPlusOneLogicFrames) {
  openStrip();
  makeFrames("Run", 3);
  struct Case {
    double delay;
    std::vector<std::int32_t> frames;
  } const cases[] = {
      {0, {1, 2, 0, 1, 2, 0}},
      {2, {1, 1, 1, 2, 2, 2, 0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    panel->setAnimationFrame(0);
    panel->animDelay->set_value(c.delay);
    panel->onDelayChange();
    ASSERT_EQ(current()->data->delay, static_cast<std::int32_t>(c.delay));
    // A fresh choice: the first logic frame of playback steps at once.
    image()->skipped = current()->data->delay;
    press(true);
    EXPECT_EQ(run(static_cast<int>(c.frames.size())), c.frames) << "delay " << c.delay;
    EXPECT_EQ(shown(), colour(frame())) << "the canvas follows playback";
    press(false);
  }
}

TEST_F(AnimationPanelPlayTest, StopReturnsToTheFramePlayBeganOn) {
  openStrip();
  makeFrames("Run", 4);
  panel->animDelay->set_value(0);
  panel->onDelayChange();
  panel->setAnimationFrame(1);
  press(true);
  EXPECT_EQ(run(2), (std::vector<std::int32_t>{2, 3}));
  press(false);
  EXPECT_EQ(frame(), 1);
  EXPECT_EQ(shown(), colour(1));
  EXPECT_FALSE(current()->running);
  EXPECT_FALSE(current()->stepCallBack);
  EXPECT_EQ(run(3), (std::vector<std::int32_t>{1, 1, 1}));
  EXPECT_TRUE(trace.contains("begin animation playback."));
  EXPECT_TRUE(trace.contains("stop animation playback."));
}

TEST_F(AnimationPanelPlayTest, AFrameChosenDuringPlayIsHeldUntilPlayIsPressedAgain) {
  openStrip();
  makeFrames("Run", 4);
  panel->animDelay->set_value(0);
  panel->onDelayChange();
  press(true);
  run(1);
  panel->setAnimationFrame(2);
  EXPECT_EQ(run(4), (std::vector<std::int32_t>{2, 2, 2, 2}));
  EXPECT_TRUE(panel->playBtn->get_selected());
  EXPECT_TRUE(current()->running);
  EXPECT_EQ(shown(), colour(2));
  // Twice: stop goes back to where play began (0), start plays on from there.
  press(false);
  EXPECT_EQ(frame(), 0);
  press(true);
  EXPECT_EQ(run(2), (std::vector<std::int32_t>{1, 2}));
}

TEST_F(AnimationPanelPlayTest, SteppingWrapsBothWaysOnlyOnAnOpenStrip) {
  openStrip();
  makeFrames("Run", 3);
  panel->stepFrame(-1);
  EXPECT_EQ(frame(), 2);
  EXPECT_EQ(shown(), colour(2));
  panel->stepFrame(1);
  EXPECT_EQ(frame(), 0);
  EXPECT_EQ(shown(), colour(0));
  panel->open = false;
  panel->stepFrame(1);
  EXPECT_EQ(frame(), 0);
}

TEST_F(AnimationPanelPlayTest, TheOnionSkinShowsThePreviousFrameAndNoneOnFrameZero) {
  openStrip();
  makeFrames("Run", 3);
  const auto empty = editor->editableBitmap->emptyPixel;
  panel->onionsBtn->set_selected(true);
  panel->updateOnionSkin();
  EXPECT_EQ(onion(), empty) << "frame 0 has no onion skin";
  panel->setAnimationFrame(2);
  EXPECT_EQ(onion(), frames()[1]);
  // A step outside playback leaves it; the next frame made current refreshes it.
  panel->stepFrame(1);
  EXPECT_EQ(onion(), frames()[1]);
  panel->setAnimationFrame(1);
  EXPECT_EQ(onion(), frames()[0]);
  panel->onionsBtn->set_selected(false);
  panel->updateOnionSkin();
  EXPECT_EQ(onion(), empty);
}

// The onion skin is the frame before the current one of the current animation: a frame added, an animation made,
// picked or deleted leave none of another frame's picture over the canvas.
TEST_F(AnimationPanelPlayTest, TheOnionSkinFollowsAddedFramesAndChangedAnimations) {
  openStrip();
  makeFrames("Walk", 3);
  const auto empty = editor->editableBitmap->emptyPixel;
  const auto walk = frames();
  panel->onionsBtn->set_selected(true);
  panel->setAnimationFrame(2);
  ASSERT_EQ(onion(), walk[1]);
  panel->addAnimationFrameHandler();
  EXPECT_EQ(onion(), walk[2]) << "the added frame is current: the onion skin is the one before it";
  make("Run");
  EXPECT_EQ(onion(), empty) << "a new animation starts on frame 0";
  panel->animPicker->set_selectedItem(platform::dynamic::Dynamic::record({{"label", "Walk"}}));
  panel->animationSelectHandler();
  ASSERT_EQ(current()->get_name(), "Walk");
  EXPECT_EQ(onion(), empty) << "a picked animation starts on frame 0";
  panel->setAnimationFrame(1);
  ASSERT_EQ(onion(), walk[0]);
  panel->deleteCurrentAnimation();
  EXPECT_EQ(onion(), empty) << "no animation, no onion skin";
}

TEST_F(AnimationPanelPlayTest, TheFrameBudgetCountsEveryAnimationsFrames) {
  openStrip();
  makeFrames("Walk", 3);
  makeFrames("Run", 5);
  struct Case {
    double pixels;
    std::string text;
    std::int32_t colour;
  } const cases[] = {
      {64 * 64, "248/256 Frames Remaining", com::corvix::components::Style::DEFAULT_LABEL_COLOR},
      {131072, "0/8 Frames Remaining", com::corvix::components::Style::DEFAULT_LABEL_COLOR},
      {140000, "MEMORY WARNING: 1 over limit", com::corvix::components::Style::LINK_DELETE},
      {32 * 32, "1016/1024 Frames Remaining", com::corvix::components::Style::DEFAULT_LABEL_COLOR},
  };
  for (const auto& c : cases) {
    panel->updateFrameStats(c.pixels);
    EXPECT_EQ(panel->frameStats->get_text(), c.text);
    EXPECT_EQ(panel->frameStats->get_textField()->get_textColor(), static_cast<std::uint32_t>(c.colour) & 0xFFFFFF)
        << c.text;
  }
  // No frame size: the text keeps its last value.
  panel->updateFrameStats(0);
  EXPECT_EQ(panel->frameStats->get_text(), "1016/1024 Frames Remaining");
}

TEST_F(AnimationPanelPlayTest, PlayWithoutAnAnimationOnlyTraces) {
  openStrip();
  press(true);
  EXPECT_TRUE(trace.contains("no animation selected yet"));
  EXPECT_FALSE(current());
}

}  // namespace animsplaytest
