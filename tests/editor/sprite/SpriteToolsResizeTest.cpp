// The tile resize: the copy that keeps the top-left, the bounds on the size asked, and the tool in the editor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "editor/sprite/SpriteTools.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/geom/Point.hpp"

namespace {

using platform::display::BitmapData;
using platform::geom::Point;
using ui::imageeditor::v2::SpriteTools;

TEST(SpriteToolsResizeTest, ResizedCopyKeepsTheTopLeftAndPadsTransparent) {
  auto source = std::make_shared<BitmapData>(32, 32, true, 0xFF112233u);
  source->setPixel32(31, 31, 0xFFABCDEFu);
  const auto wider = SpriteTools::resizedCopy(*source, 64, 32);
  ASSERT_EQ(wider->get_width(), 64);
  ASSERT_EQ(wider->get_height(), 32);
  EXPECT_EQ(wider->getPixel32(0, 0), 0xFF112233u);
  EXPECT_EQ(wider->getPixel32(31, 31), 0xFFABCDEFu);
  EXPECT_EQ(wider->getPixel32(32, 0), 0u);
  EXPECT_EQ(wider->getPixel32(63, 31), 0u);
  const auto cut = SpriteTools::resizedCopy(*source, 16, 40);
  EXPECT_EQ(cut->getPixel32(15, 31), 0xFF112233u);
  EXPECT_EQ(cut->getPixel32(15, 32), 0u);
  EXPECT_EQ(source->get_width(), 32);  // the source is left as it was
}

TEST(SpriteToolsResizeTest, SizesAreCutIntoTheSlidersRange) {
  struct Case {
    int grid;
    Point asked;
    Point kept;
  };
  const Case cases[] = {
      {32, {2, 1}, {2, 1}},        // within: as asked
      {32, {1.5, 1.5}, {1.5, 1.5}},  // a rotate of 48 x 32 asks for halves
      {32, {40, 3}, {32, 3}},      // 1024 / 32
      {32, {0, -5}, {1, 1}},       // at least one cell
      {48, {30, 1}, {1024.0 / 48, 1}},
      {8, {1000, 100}, {64, 64}},  // 1024 / 8 is 128, but a class has 64 cells a side at most
      {2048, {3, 3}, {1, 1}},      // a cell wider than 1024 still leaves one
  };
  for (const auto& c : cases) {
    const auto bounded = SpriteTools::boundTileSize(c.asked, c.grid);
    ASSERT_TRUE(bounded) << c.asked.x << "," << c.asked.y;
    EXPECT_EQ(bounded->x, c.kept.x) << "grid " << c.grid;
    EXPECT_EQ(bounded->y, c.kept.y) << "grid " << c.grid;
  }
  EXPECT_FALSE(SpriteTools::boundTileSize({std::nan(""), 1}, 32));
  EXPECT_FALSE(SpriteTools::boundTileSize({1, std::numeric_limits<double>::infinity()}, 32));
}

}  // namespace
