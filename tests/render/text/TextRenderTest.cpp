// Text fields drawn by the OpenGL renderer, headless.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Clock.hpp"
#include "platform/text/TextField.hpp"
#include "render/RenderTestSupport.hpp"

using namespace platform::text;
using platform::display::BitmapData;

namespace {

struct Ink {
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1, count = 0;
};

// Pixels noticeably darker than the white background.
Ink darkPixels(const BitmapData& bd) {
  Ink ink;
  for (int y = 0; y < bd.get_height(); ++y)
    for (int x = 0; x < bd.get_width(); ++x) {
      std::uint32_t p = bd.getPixel32(x, y);
      int sum = int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
      if (sum > 3 * 160) continue;
      ++ink.count;
      ink.minX = std::min(ink.minX, x);
      ink.minY = std::min(ink.minY, y);
      ink.maxX = std::max(ink.maxX, x);
      ink.maxY = std::max(ink.maxY, y);
    }
  return ink;
}

class TextRender : public rendertest::RenderTest {};

}  // namespace

TEST_F(TextRender, GlyphsDrawInsideTheFieldWhereItStands) {
  auto holder = std::make_shared<platform::display::Sprite>();
  auto tf = std::make_shared<TextField>();
  TextFormat fmt;
  fmt.size = 20;
  tf->set_defaultTextFormat(fmt);
  tf->set_x(30);
  tf->set_y(10);
  tf->set_width(120);
  tf->set_height(40);
  tf->set_text("Wrapped text here");
  tf->set_wordWrap(true);
  ASSERT_EQ(tf->get_numLines(), 2);
  holder->addChild(tf);

  auto bd = rendertest::renderToBitmap(*holder, 200, 80);
  ASSERT_TRUE(bd);
  Ink ink = darkPixels(*bd);
  ASSERT_GT(ink.count, 50);
  EXPECT_GE(ink.minX, 30 + 2);
  EXPECT_LE(ink.maxX, 30 + 2 + tf->get_textWidth() + 1);
  EXPECT_GE(ink.minY, 10 + 2);
  EXPECT_LE(ink.maxY, 10 + 40);  // the second line is cut at the box's bottom edge
  EXPECT_TRUE(rendertest::pixelNear(*bd, 5, 5, 0xFFFFFFFF));

  // Scaled, the text is drawn at the larger size (not a blown-up small picture) and lands in the box.
  tf->set_scaleX(2);
  tf->set_scaleY(2);
  auto big = rendertest::renderToBitmap(*holder, 300, 120);
  ASSERT_TRUE(big);
  Ink bigInk = darkPixels(*big);
  EXPECT_GE(bigInk.minX, 30 + 4 - 1);
  EXPECT_NEAR(bigInk.maxX - bigInk.minX, 2 * (ink.maxX - ink.minX), 4);
}

TEST_F(TextRender, BackgroundBorderAndCaret) {
  const bool manual = platform::system::Clock::isManual();
  platform::system::Clock::setManual(true);
  auto stage = platform::display::Stage::create(100, 50);
  auto tf = std::make_shared<TextField>();
  tf->set_type(TextFieldType::INPUT);
  tf->set_width(60);
  tf->set_height(30);
  tf->set_background(true);
  tf->set_backgroundColor(0x00FF00);
  tf->set_border(true);
  tf->set_borderColor(0x0000FF);
  stage->addChild(tf);

  auto bd = rendertest::renderToBitmap(*tf, 100, 50);
  ASSERT_TRUE(bd);
  EXPECT_TRUE(rendertest::pixelNear(*bd, 0, 0, 0xFF0000FF));
  EXPECT_TRUE(rendertest::pixelNear(*bd, 30, 15, 0xFF00FF00));
  EXPECT_TRUE(rendertest::pixelNear(*bd, 80, 40, 0xFFFFFFFF));
  EXPECT_TRUE(rendertest::pixelNear(*bd, 2, 8, 0xFF00FF00));  // no caret while unfocused

  stage->set_focus(tf);  // an empty focused input field shows its caret at the gutter
  auto focused = rendertest::renderToBitmap(*tf, 100, 50);
  ASSERT_TRUE(focused);
  EXPECT_TRUE(rendertest::pixelNear(*focused, 2, 8, 0xFF000000));
  platform::system::Clock::setManual(manual);
}
