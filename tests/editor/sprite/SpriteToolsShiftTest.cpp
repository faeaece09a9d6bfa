// The shift tool: the pixel move over a kept copy, the snap of its offset, and the drags through the editor.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "editor/sprite/SpriteTools.hpp"
#include "editor/sprite/SpriteToolsFixture.hpp"
#include "model/DrawHistory.hpp"
#include "widgets/components/CheckBox.hpp"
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

namespace spritetoolstest {
namespace {

class SpriteToolsShiftDragTest : public SpriteToolsFixture {
 protected:
  // Whole pixels: the snap to the size grid off.
  void openUnsnapped() {
    open();
    tools->snap->set_selected(false);
  }
};

TEST_F(SpriteToolsShiftDragTest, ThreeRightThenThreeLeftRestoresExactly) {
  openUnsnapped();
  keyDown('M');
  ASSERT_EQ(tools->currentTool(), SpriteTools::SHIFT);
  const auto entries = editor->history->history.size();
  stroke({{10, 10}, {11, 10}, {13, 10}});
  EXPECT_EQ(editor->history->history.size(), entries + 1);
  EXPECT_TRUE(editor->dirty);
  for (int y : {0, 31}) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(picture()->getPixel32(x, y), 0u) << x << "," << y;
    EXPECT_EQ(picture()->getPixel32(3, y), original->getPixel32(0, y));
    EXPECT_EQ(picture()->getPixel32(31, y), original->getPixel32(28, y));
  }
  stroke({{20, 5}, {17, 5}});
  EXPECT_EQ(firstDifference(*picture(), *original), "");  // the columns pushed past the edge are back
  EXPECT_EQ(editor->history->history.size(), entries + 2);
}

TEST_F(SpriteToolsShiftDragTest, SnapOfSizeFourMovesByWholeSteps) {
  open();
  tools->pickShift();
  ASSERT_TRUE(tools->isSnapSelected());
  SpriteTools::gSetting = 4;
  for (const auto& [drag, moved] : {std::pair{1, 0}, {2, 4}, {5, 4}, {6, 8}}) {
    SCOPED_TRACE(testing::Message() << "drag of " << drag);
    stroke({{0, 0}, {drag, 0}});
    EXPECT_EQ(tools->translatePrev.x, moved);
    EXPECT_EQ(picture()->getPixel32(moved, 0), original->getPixel32(0, 0));
    tools->pickShift();  // commits: the next drag starts from this picture
    original = picture()->clone();
  }
}

TEST_F(SpriteToolsShiftDragTest, AStillPressChangesNothingYetRecordsAStep) {
  openUnsnapped();
  tools->pickShift();
  const auto entries = editor->history->history.size();
  stroke({{7, 7}, {7, 7}});
  EXPECT_EQ(editor->history->history.size(), entries + 1);
  EXPECT_EQ(firstDifference(*picture(), *original), "");
  EXPECT_EQ(tools->translatePrev, platform::geom::Point(0, 0));
  stroke({{7, 7}, {8, 9}});  // from offset (0, 0)
  EXPECT_EQ(picture()->getPixel32(1, 2), original->getPixel32(0, 0));
}

TEST_F(SpriteToolsShiftDragTest, PickingAnotherToolCommitsThePixelsPushedOut) {
  openUnsnapped();
  tools->pickShift();
  stroke({{10, 10}, {13, 10}});
  ASSERT_TRUE(tools->shiftBuffer);
  keyDown('P');
  EXPECT_FALSE(tools->shiftBuffer);
  EXPECT_EQ(tools->translatePrev, platform::geom::Point(0, 0));
  keyDown('M');
  stroke({{13, 10}, {10, 10}});
  // Back in place, but the three columns pushed out before the commit are lost.
  for (int x = 0; x < 29; ++x) EXPECT_EQ(picture()->getPixel32(x, 4), original->getPixel32(x, 4)) << x;
  for (int x = 29; x < 32; ++x) EXPECT_EQ(picture()->getPixel32(x, 4), 0u) << x;
}

}  // namespace
}  // namespace spritetoolstest
