// The Bar block on a current level: what a signal shows and sends on, what stays saved, what resets show,
// and the bar's filled length as the GPU draws it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "logic/hud/Bar.hpp"
#include "logic/triggers/TriggerLevel.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "render/RenderTestSupport.hpp"
#include "widgets/HUDProgressBar.hpp"

namespace {

using logic::hud::Bar;
using platform::Dynamic;

constexpr std::uint32_t kBar = 0xFF0000;
constexpr std::uint32_t kFrame = 0x0000FF;

class BarBlockTest : public trigger_level::TriggerLevel {
 protected:
  void SetUp() override {
    TriggerLevel::SetUp();
    cls = makeClass(41, "Meter");
    entity = place(cls, 1, 0, 0);
  }
  std::shared_ptr<Bar> bar(Dynamic record = Dynamic()) { return block<Bar>("logic.hud.Bar", cls, record); }
  static Dynamic settings(std::int32_t max, std::int32_t val) {
    return Dynamic::record({{"val", val}, {"max", max}, {"frameColor", kFrame}, {"barColor", kBar}});
  }
  static double fill(const Bar& block) { return block.bar()->get_bar()->get_scaleX(); }

  std::shared_ptr<core::EntityClass> cls;
  std::shared_ptr<core::Entity> entity;
};

TEST_F(BarBlockTest, ASignalFillsItsShareOfTheBarAndGoesOnClampedToZeroToMax) {
  auto block = bar(settings(10, 5));
  ASSERT_TRUE(block->bar());
  EXPECT_TRUE(level->uiLayer->contains(block->comp));
  EXPECT_EQ(block->comp->get_scaleY(), 1.5);
  EXPECT_DOUBLE_EQ(fill(*block), 0.5);
  struct Case {
    logic::SignalNum in;
    double fill;
    const char* sent;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {{4.0, 0.4, "0:4"},
                        {25.0, 1, "0:10"},
                        {-3.0, 0, "0:0"},
                        {std::nullopt, 0, "0:0"},
                        {10.0, 1, "0:10"},
                        {std::nan(""), 0, "0:0"},
                        {inf, 0, "0:0"},
                        {-inf, 0, "0:0"}};
  for (const auto& c : cases) {
    probe->log.clear();
    block->evaluate(entity, 0, c.in, std::string("t"), nullptr);
    EXPECT_DOUBLE_EQ(fill(*block), c.fill) << c.sent;
    ASSERT_EQ(probe->log.size(), 1u);
    EXPECT_EQ(probe->log[0], c.sent);
  }
  EXPECT_EQ(traced("not a finite number"), 3u);  // NaN and both infinities, each read as none
  EXPECT_EQ(block->get_val(), 5);                 // a signal is not a setting
  EXPECT_EQ(block->data().field("val").toNumber(), 5);
}

TEST_F(BarBlockTest, AResetForEditingShowsTheSavedValueAgainAndOneForPlayKeepsTheShownOne) {
  auto block = bar(settings(10, 5));
  block->evaluate(entity, 0, 8.0, std::nullopt, nullptr);
  block->reset(false);
  EXPECT_DOUBLE_EQ(fill(*block), 0.8);
  EXPECT_FALSE(block->bar()->get_mouseEnabled());
  block->reset(true);
  EXPECT_DOUBLE_EQ(fill(*block), 0.5);
  EXPECT_TRUE(block->bar()->get_mouseEnabled());
  // A rebuilt bar shows the settings too.
  block->evaluate(entity, 0, 1.0, std::nullopt, nullptr);
  cls->removeUI();
  EXPECT_FALSE(block->comp);
  block->evaluate(entity, 0, 2.0, std::nullopt, nullptr);  // no bar: still sent on
  EXPECT_EQ(probe->log.back(), "0:2");
  cls->refreshUI();
  EXPECT_DOUBLE_EQ(fill(*block), 0.5);
}

TEST_F(BarBlockTest, SettingsGoToTheBarAndComeBackUnmasked) {
  auto fresh = bar();
  EXPECT_EQ(fresh->get_max(), 10);
  EXPECT_EQ(fresh->get_val(), 5);
  // Random start colours keep the opaque top byte: saved as negative numbers, read back as they are.
  EXPECT_LT(fresh->get_barColor(), 0);
  EXPECT_LT(fresh->get_frameColor(), 0);
  const auto saved = fresh->data();
  EXPECT_EQ(saved.field("barColor").toNumber(), fresh->get_barColor());
  for (const char* key : {"val", "max", "frameColor", "barColor", "comp_x", "comp_y"}) EXPECT_TRUE(saved.hasField(key));

  auto block = bar(settings(10, 5));
  block->set_max(20);
  EXPECT_EQ(block->bar()->get_maximum(), 20);
  EXPECT_DOUBLE_EQ(fill(*block), 0.25);
  block->set_barColor(0x00FF00);
  EXPECT_EQ(block->bar()->barColor, 0x00FF00);
  block->set_val(30);  // the bar keeps at most its maximum
  EXPECT_DOUBLE_EQ(fill(*block), 1);
}

TEST_F(BarBlockTest, AMaximumOfZeroIsTracedAndShowsAnEmptyBar) {
  auto block = bar(settings(0, 5));
  ASSERT_TRUE(block);
  EXPECT_EQ(traced("max 0 leaves the bar empty"), 1u);
  block->evaluate(entity, 0, 4.0, std::nullopt, nullptr);
  EXPECT_DOUBLE_EQ(fill(*block), 0);
  EXPECT_EQ(probe->log.back(), "0:0");
}

// Drawn at (0, 0): a 100 × 10 bar stretched to 15 high; the filled part starts one pixel in and is 97 wide full.
TEST_F(BarBlockTest, TheFilledLengthOnScreenFollowsTheSignal) {
  ASSERT_NE(rendertest::renderer(), nullptr) << "no headless OpenGL (EGL surfaceless) on this machine";
  auto block = bar(settings(10, 5));
  const auto redPixelsOnMiddleRow = [&] {
    const auto shot = rendertest::renderToBitmap(*block->comp, 110, 20, 0xFF000000);
    int n = 0;
    for (int x = 0; x < 110; ++x) n += shot->getPixel32(x, 7) == (0xFF000000u | kBar);
    return n;
  };
  struct Case {
    double in, width;
  };
  for (const Case c : {Case{4, 97 * 0.4}, Case{25, 97}, Case{-3, 0}}) {
    block->evaluate(entity, 0, c.in, std::nullopt, nullptr);
    EXPECT_NEAR(redPixelsOnMiddleRow(), c.width, 2) << c.in;
  }
  const auto shot = rendertest::renderToBitmap(*block->comp, 110, 20, 0xFF000000);
  EXPECT_TRUE(rendertest::pixelNear(*shot, 50, 0, 0xFF000000u | kFrame, 8));  // the frame's top edge
}

}  // namespace
