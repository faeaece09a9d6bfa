// Text fields drawn with Cairo and FreeType into pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "platform/display/BitmapData.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Clock.hpp"
#include "platform/text/Font.hpp"
#include "platform/text/TextField.hpp"

using namespace platform::text;
using platform::display::BitmapData;

namespace {

struct Box {
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
  bool empty() const { return maxX < 0; }
};

// Bounds of the pixels whose colour is close to `rgb` with some coverage.
Box inked(const BitmapData& bd, std::uint32_t rgb) {
  Box b;
  for (int y = 0; y < bd.get_height(); ++y)
    for (int x = 0; x < bd.get_width(); ++x) {
      std::uint32_t p = bd.getPixel32(x, y);
      if ((p >> 24) < 64) continue;
      int dr = int((p >> 16) & 0xFF) - int((rgb >> 16) & 0xFF);
      int dg = int((p >> 8) & 0xFF) - int((rgb >> 8) & 0xFF);
      int db = int(p & 0xFF) - int(rgb & 0xFF);
      if (std::abs(dr) + std::abs(dg) + std::abs(db) > 60) continue;
      b.minX = std::min(b.minX, x);
      b.minY = std::min(b.minY, y);
      b.maxX = std::max(b.maxX, x);
      b.maxY = std::max(b.maxY, y);
    }
  return b;
}

std::shared_ptr<TextField> redText(const std::string& text) {
  auto tf = std::make_shared<TextField>();
  TextFormat fmt;
  fmt.size = 24;
  fmt.color = 0xFF0000;
  tf->set_defaultTextFormat(fmt);
  tf->set_width(200);
  tf->set_height(50);
  tf->set_text(text);
  return tf;
}

}  // namespace

TEST(TextRasterTest, GlyphPixelsLieInsideTheMeasuredTextBounds) {
  auto tf = redText("Hxg");
  auto bd = tf->rasterize();
  ASSERT_TRUE(bd);
  EXPECT_EQ(bd->get_width(), 200);
  EXPECT_EQ(bd->get_height(), 50);
  Box ink = inked(*bd, 0xFF0000);
  ASSERT_FALSE(ink.empty());
  auto m = tf->getLineMetrics(0);
  // Inside the gutter, the measured width and the line's ascent + descent (one pixel for rounding).
  EXPECT_GE(ink.minX, 2);
  EXPECT_LE(ink.maxX, 2 + tf->get_textWidth() + 1);
  EXPECT_GE(ink.minY, 2);
  EXPECT_LE(ink.maxY, 2 + m.ascent + m.descent + 1);
  // "H" reaches the cap height and "g" the descender: the ink spans most of the line.
  EXPECT_GT(ink.maxY - ink.minY, 0.7 * (m.ascent + m.descent));
  // Outside the text nothing is drawn.
  EXPECT_EQ(bd->getPixel32(150, 40) >> 24, 0u);
}

TEST(TextRasterTest, BackgroundBorderAlignmentAndScroll) {
  auto tf = redText("Hi");
  tf->set_background(true);
  tf->set_backgroundColor(0x00FF00);
  tf->set_border(true);
  tf->set_borderColor(0x0000FF);
  auto bd = tf->rasterize();
  ASSERT_TRUE(bd);
  EXPECT_EQ(bd->getPixel32(0, 0), 0xFF0000FFu);
  EXPECT_EQ(bd->getPixel32(199, 49), 0xFF0000FFu);
  EXPECT_EQ(bd->getPixel32(150, 25), 0xFF00FF00u);

  Box left = inked(*bd, 0xFF0000);
  TextFormat right;
  right.align = TextFormatAlign::RIGHT;
  tf->setTextFormat(right);
  Box moved = inked(*tf->rasterize(), 0xFF0000);
  ASSERT_FALSE(moved.empty());
  EXPECT_GT(moved.minX, 150);
  EXPECT_NEAR(moved.maxX - moved.minX, left.maxX - left.minX, 1);

  // Scrolled to its second line, the first line's text no longer shows.
  auto lines = redText("AAAA\nHi");
  lines->set_multiline(true);
  lines->set_height(lines->getLineMetrics(0).height + 4);
  Box before = inked(*lines->rasterize(), 0xFF0000);
  lines->set_scrollV(2);
  Box after = inked(*lines->rasterize(), 0xFF0000);
  EXPECT_LT(after.maxX - after.minX, before.maxX - before.minX);
}

TEST(TextRasterTest, CachedUntilSomethingShownChanges) {
  auto tf = redText("same");
  auto first = tf->rasterize();
  EXPECT_EQ(tf->rasterize(), first);
  tf->set_text("same");  // no change
  EXPECT_EQ(tf->rasterize(), first);
  tf->set_text("other");
  auto second = tf->rasterize();
  EXPECT_NE(second, first);
  tf->set_textColor(0x0000FF);
  EXPECT_NE(tf->rasterize(), second);
  EXPECT_FALSE(inked(*tf->rasterize(), 0x0000FF).empty());
  // Drawn at twice the size for a scaled field.
  auto big = tf->rasterize(2);
  EXPECT_EQ(big->get_width(), 400);
  // An empty box draws nothing.
  tf->set_width(0);
  EXPECT_EQ(tf->rasterize(), nullptr);
}

TEST(TextRasterTest, PasswordFieldsNeverDrawTheirCharacters) {
  auto plain = redText("iiii");
  auto masked = redText("iiii");
  masked->set_displayAsPassword(true);
  Box a = inked(*plain->rasterize(), 0xFF0000), b = inked(*masked->rasterize(), 0xFF0000);
  ASSERT_FALSE(b.empty());
  // Four stars are wider than four narrow i's, and drawn no taller than the upper part of the line.
  EXPECT_GT(b.maxX - b.minX, a.maxX - a.minX);
  EXPECT_LT(b.maxY, a.maxY);
}

TEST(TextRasterTest, SelectionShowsOnlyWhileFocused) {
  const bool manual = platform::system::Clock::isManual();
  platform::system::Clock::setManual(true);  // the caret blinks by the clock
  auto stage = platform::display::Stage::create(300, 100);
  auto tf = redText("select me");
  tf->set_type(TextFieldType::INPUT);
  stage->addChild(tf);
  tf->setSelection(0, 6);
  const std::uint32_t highlight = 0xA8CEFF;
  EXPECT_TRUE(inked(*tf->rasterize(), highlight).empty());
  stage->set_focus(tf);
  Box sel = inked(*tf->rasterize(), highlight);
  ASSERT_FALSE(sel.empty());
  auto end = tf->getCharBoundaries(5);
  ASSERT_TRUE(end);
  EXPECT_LE(sel.maxX, end->x + end->width + 1);
  // The caret is drawn apart from the cached picture, and only without a selection.
  EXPECT_FALSE(tf->caretVisible());
  tf->setSelection(3, 3);
  EXPECT_TRUE(tf->caretVisible());
  platform::system::Clock::advance(600);  // the blink's dark phase
  EXPECT_FALSE(tf->caretVisible());
  platform::system::Clock::advance(500);
  EXPECT_TRUE(tf->caretVisible());
  stage->set_focus(nullptr);
  EXPECT_FALSE(tf->caretVisible());
  platform::system::Clock::setManual(manual);
}
