// The progress bar: value and maximum rules, a value shown by the bar's scale alone, and the drawn bar.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/system/Trace.hpp"
#include "support/WidgetKitTest.hpp"
#include "widgets/components/ProgressBar.hpp"
#include "widgets/components/Style.hpp"

namespace progress_bar_test {

using com::corvix::components::Component;
using com::corvix::components::ProgressBar;
using com::corvix::components::Style;

using ProgressBarTest = testsupport::WidgetKitTest;

TEST_F(ProgressBarTest, NewBarIsEmptyAndAValueOnlyRescalesIt) {
  const auto bar = ProgressBar::create();
  Component::drawAll();
  EXPECT_EQ(bar->get_width(), 100);
  EXPECT_EQ(bar->get_height(), 10);
  // An empty bar is the fill scaled to nothing, not a missing fill: get_bar() is there from the
  // start, and set_value only has to change its scaleX.
  EXPECT_EQ(bar->get_bar()->get_scaleX(), 0);
  EXPECT_EQ(bar->get_value(), 0);
  EXPECT_EQ(bar->get_maximum(), 1);

  bar->set_value(0.5);
  EXPECT_FALSE(bar->isDrawDirty()) << "no redraw for a value";
  EXPECT_EQ(bar->get_bar()->get_x(), 1);
  EXPECT_EQ(bar->get_bar()->get_y(), 1);
  // The fill sits 1 pixel inside the track on each side, so at full scale it is 100 - 2 = 98 wide,
  // and at 0.5 / 1 it shows 49. The height, 10 - 2 = 8, does not depend on the value.
  EXPECT_DOUBLE_EQ(bar->get_bar()->get_width(), 49);
  EXPECT_DOUBLE_EQ(bar->get_bar()->get_height(), 8);

  bar->setSize(202, 12);  // a resize redraws the fill and keeps the share
  Component::drawAll();
  // 202 - 2 = 200 pixels of fill at the kept scale of 0.5 make 100.
  EXPECT_DOUBLE_EQ(bar->get_bar()->get_width(), 100);
  EXPECT_DOUBLE_EQ(bar->get_back()->get_width(), 202);
}

TEST_F(ProgressBarTest, ValueAndMaximumRules) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The maximum goes first because set_value limits the value against the maximum in force at that
  // moment.
  struct Case {
    const char* what;
    double maximum, value;  // set in this order
    double laterMaximum;    // NaN: none
    double storedValue, scale;
  };
  // The scale is value / maximum, as in 5 / 20 = 0.25, except where that gives no usable number. A
  // maximum of 0 shows scale 0 instead of dividing, and a negative value is stored unchanged while
  // its scale stops at -1048576. Negative infinity shows 0, not that limit.
  const Case cases[] = {
      {"above the maximum is the maximum", 5, 7, nan, 5, 1},
      {"a lower maximum lowers the value", 10, 5, 2, 2, 1},
      {"a higher maximum keeps the value", 10, 5, 20, 5, 0.25},
      {"a negative value mirrors the bar", 1, -0.5, nan, -0.5, -0.5},
      {"maximum 0 shows nothing", 0, 0, nan, 0, 0},
      {"maximum 0 under a negative value", 0, -3, nan, -3, 0},
      {"an infinite value fills the bar", 4, inf, nan, 4, 1},
      {"a huge mirror is bounded", 1, -1e300, nan, -1e300, -(1 << 20)},
      {"an endless mirror shows nothing", 1, -inf, nan, -inf, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto bar = ProgressBar::create();
    EXPECT_EQ(bar->set_maximum(c.maximum), c.maximum);
    // The setter hands back its argument even when it stores something else: in the first case it
    // returns 7 while the bar holds 5.
    EXPECT_EQ(bar->set_value(c.value), c.value) << "returns the argument";
    // NaN marks a case without a second maximum. It has to be tested with isnan, since NaN
    // compares unequal even to itself.
    if (!std::isnan(c.laterMaximum)) bar->set_maximum(c.laterMaximum);
    EXPECT_EQ(bar->get_value(), c.storedValue);
    EXPECT_DOUBLE_EQ(bar->get_bar()->get_scaleX(), c.scale);
  }
}

TEST_F(ProgressBarTest, NotANumberIsTracedAndIgnored) {
  const auto bar = ProgressBar::create();
  // A value that is neither 0 nor the maximum, so a setter that reset the bar instead of ignoring
  // NaN would show up below.
  bar->set_value(0.25);
  platform::system::TraceCapture traces;
  bar->set_value(std::numeric_limits<double>::quiet_NaN());
  bar->set_maximum(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(traces.contains("ProgressBar: value is not a number"));
  EXPECT_TRUE(traces.contains("ProgressBar: maximum is not a number"));
  EXPECT_EQ(bar->get_value(), 0.25);
  EXPECT_EQ(bar->get_maximum(), 1);

  bar->setSize(std::numeric_limits<double>::quiet_NaN(), 10);
  Component::drawAll();
  EXPECT_TRUE(traces.contains("ProgressBar: size"));
  // The share comes from value and maximum, so a size that is refused leaves it alone.
  EXPECT_DOUBLE_EQ(bar->get_bar()->get_scaleX(), 0.25);
}

TEST_F(ProgressBarTest, HalfABarIsDrawnAs49PixelsFromX1) {
  auto* renderer = platform::render::Renderer::current();
  ASSERT_TRUE(renderer) << "no headless OpenGL on this machine";
  auto holder = std::make_shared<platform::display::Sprite>();
  const auto bar = ProgressBar::create(holder);
  bar->set_value(0.5);
  Component::drawAll();
  // The picture is larger than the 100 x 10 bar, so the pixels past its edges keep the black
  // background.
  const auto bd = renderer->renderToNewBitmap(*holder, 110, 12, 0xFF000000);
  ASSERT_TRUE(bd);
  const std::uint32_t fill = 0xFF000000 | static_cast<std::uint32_t>(Style::PROGRESS_BAR);
  const std::uint32_t track = 0xFF000000 | static_cast<std::uint32_t>(Style::BACKGROUND);
  ASSERT_NE(fill, track);
  std::string row;
  for (int x = 0; x < 101; ++x) row += bd->getPixel32(x, 5) == fill ? '#' : bd->getPixel32(x, 5) == track ? '.' : '?';
  // Column 0 is the track's edge, 1 to 49 the fill, 50 to 99 the rest of the track, and 100 lies
  // outside the bar: 1 + 49 + 50 + 1 = 101 columns.
  EXPECT_EQ(row, "." + std::string(49, '#') + std::string(50, '.') + "?");
  EXPECT_EQ(bd->getPixel32(10, 0), track) << "the track's top row";
  EXPECT_EQ(bd->getPixel32(10, 1), fill);
  EXPECT_EQ(bd->getPixel32(10, 9), track) << "the track's bottom row";
}

}  // namespace progress_bar_test
