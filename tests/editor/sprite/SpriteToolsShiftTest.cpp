// The shift tool: the pixel move over a kept copy, the snap of its offset, and the drags through the editor.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "editor/sprite/SpriteTools.hpp"
#include "platform/display/BitmapData.hpp"

namespace {

using platform::display::BitmapData;
using ui::imageeditor::v2::SpriteTools;

// Every pixel its own opaque colour, so a misplaced or missed pixel shows.
std::shared_ptr<BitmapData> shiftNumbered(int width, int height) {
  auto data = std::make_shared<BitmapData>(width, height, true, 0u);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) data->setPixel32(x, y, 0xFF000000u | std::uint32_t(y * 256 + x + 1));
  return data;
}

TEST(SpriteToolsShiftTest, ShiftPixelsMovesTheWholeCopyAndClearsTheRest) {
  const auto source = shiftNumbered(5, 4);
  struct Case {
    int dx, dy;
  };
  for (const Case c : {Case{0, 0}, Case{3, 0}, Case{-3, 0}, Case{1, -2}, Case{-4, 3}, Case{5, 0}, Case{0, -9}}) {
    SCOPED_TRACE(testing::Message() << "offset " << c.dx << "," << c.dy);
    // The target starts full of colour: the clear must reach every pixel the copy does not.
    auto target = std::make_shared<BitmapData>(5, 4, true, 0xFFFF00FFu);
    SpriteTools::shiftPixels(*source, *target, c.dx, c.dy);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        const int sx = x - c.dx, sy = y - c.dy;
        const bool inside = sx >= 0 && sx < 5 && sy >= 0 && sy < 4;
        EXPECT_EQ(target->getPixel32(x, y), inside ? source->getPixel32(sx, sy) : 0u) << x << "," << y;
      }
  }
}

TEST(SpriteToolsShiftTest, ShiftPixelsReplacesWithoutBlending) {
  auto source = std::make_shared<BitmapData>(2, 1, true, 0x80FF0000u);
  auto target = std::make_shared<BitmapData>(2, 1, true, 0xFF0000FFu);
  SpriteTools::shiftPixels(*source, *target, 0, 0);
  EXPECT_EQ(target->getPixel32(0, 0), 0x80FF0000u);
}

TEST(SpriteToolsShiftTest, SnapRoundsToTheNearestStepHalvesUp) {
  struct Case {
    double value;
    int step;
    double snapped;
  };
  for (const Case c : {Case{1, 4, 0}, Case{2, 4, 4}, Case{5, 4, 4}, Case{6, 4, 8}, Case{-2, 4, 0}, Case{-3, 4, -4},
                       Case{-6, 4, -4}, Case{-2.5, 1, -2}, Case{3, 1, 3}, Case{7, 8, 8}})
    EXPECT_EQ(SpriteTools::snapOffset(c.value, c.step), c.snapped) << c.value << " by " << c.step;
}

}  // namespace
