// The tile resize: the copy that keeps the top-left, the bounds on the size asked, and the tool in the editor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "editor/sprite/SpriteTools.hpp"
#include "editor/sprite/SpriteToolsFixture.hpp"
#include "assets/Animation.hpp"
#include "assets/Image.hpp"
#include "editor/sprite/AnimationPanel.hpp"
#include "model/DrawHistory.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/VUISlider.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/geom/Point.hpp"

namespace {

using platform::display::BitmapData;
using platform::geom::Point;
using ui::imageeditor::v2::SpriteTools;

TEST(SpriteToolsResizeTest, ResizedCopyKeepsTheTopLeftAndPadsTransparent) {
  auto source = std::make_shared<BitmapData>(32, 32, true, 0xFF112233u);
  // The marked last pixel shows that the copy keeps positions: it must stay at 31,31 and not be
  // stretched towards the new right edge.
  source->setPixel32(31, 31, 0xFFABCDEFu);
  const auto wider = SpriteTools::resizedCopy(*source, 64, 32);
  ASSERT_EQ(wider->get_width(), 64);
  ASSERT_EQ(wider->get_height(), 32);
  EXPECT_EQ(wider->getPixel32(0, 0), 0xFF112233u);
  EXPECT_EQ(wider->getPixel32(31, 31), 0xFFABCDEFu);
  EXPECT_EQ(wider->getPixel32(32, 0), 0u);
  EXPECT_EQ(wider->getPixel32(63, 31), 0u);
  // Narrower and taller at once, so cutting and padding are both checked in one copy: row 31 is
  // the last from the source, row 32 the first transparent one.
  const auto cut = SpriteTools::resizedCopy(*source, 16, 40);
  EXPECT_EQ(cut->getPixel32(15, 31), 0xFF112233u);
  EXPECT_EQ(cut->getPixel32(15, 32), 0u);
  EXPECT_EQ(source->get_width(), 32);  // the source is left as it was
}

// Each axis is bounded by itself: at most 1024 / grid cells and at most 64, but never below one.
// For grid 48 the limit is 1024 / 48 = 21.33 and stays a fraction; for grid 2048 it is 0.5, which
// the lower bound raises to 1.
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
  // A size that is not a finite number gives no result at all. Infinity is refused too, not cut to
  // the upper limit.
  EXPECT_FALSE(SpriteTools::boundTileSize({std::nan(""), 1}, 32));
  EXPECT_FALSE(SpriteTools::boundTileSize({1, std::numeric_limits<double>::infinity()}, 32));
}

}  // namespace

namespace spritetoolstest {
namespace {

class SpriteToolsResizeToolTest : public SpriteToolsFixture {
 protected:
  // The resize tool with the sliders moved to cols x rows, as a user drags them.
  void slide(double cols, double rows) {
    // Picking the tool sets the sliders to the class's present size, so the new values have to be
    // set after it.
    tools->pickResize();
    tools->tilesW->set_value(cols);
    tools->tilesH->set_value(rows);
    // Called directly, as the step that follows a drag, so the tests do not depend on the sliders
    // sending an event when their value is set.
    tools->resizeTileWrapper();
  }
};

TEST_F(SpriteToolsResizeToolTest, EnteringAndLeavingWithoutSlidingChangesNothing) {
  open();
  // Holds the bitmap object itself, so the later comparisons are of identity: an equal copy put in
  // its place would fail them.
  const auto before = picture();
  tools->pickResize();
  EXPECT_TRUE(tools->resizeBtn->get_selected());
  EXPECT_TRUE(tools->tilesW->get_visible());
  EXPECT_TRUE(tools->oldSize->get_visible());
  EXPECT_EQ(tools->oldSize->get_text(), "old size: 32 x 32 pixels");
  EXPECT_EQ(tools->currSize->get_text(), "new size: 32 x 32 pixels");
  EXPECT_TRUE(trace.contains("set slider values:1,1"));
  tools->pickPencil();
  EXPECT_TRUE(trace.contains("no change, ignore."));
  EXPECT_FALSE(tools->tilesW->get_visible());
  EXPECT_EQ(tools->currSize->get_text(), "size: 32 x 32 pixels");
  EXPECT_EQ(picture(), before);
  // The class's image and the canvas share one bitmap, and leaving the tool unchanged must not
  // separate them.
  EXPECT_EQ(cls->get_image()->get_bitmapData(), before);
  EXPECT_EQ(cls->get_cols(), 1);
  EXPECT_EQ(firstDifference(*picture(), *original), "");
}

TEST_F(SpriteToolsResizeToolTest, OneByOneToTwoByOneKeepsTheTopLeftWhenTheToolIsLeft) {
  open();
  slide(2, 1);
  // The preview: labels, the zoom of four cells, the canvas centred over the drawing area; nothing resized yet.
  EXPECT_EQ(tools->currSize->get_text(), "new size: 64 x 32 pixels");
  EXPECT_FALSE(tools->sizeWarn->get_visible());
  EXPECT_EQ(canvas->get_zoom(), 4);
  // 960 - 140 - 152 leaves 668 pixels across, and the picture takes 64 * 4 = 256 of them, so x is
  // 412 / 2 = 206.
  EXPECT_EQ(canvas->get_x(), (960 - 140 - 152 - 64 * 4) / 2);
  EXPECT_EQ(canvas->get_y(), (640 - ui::imageeditor::v2::AnimationPanel::offset - 32 * 4) / 2 - 24);
  // Sliding is only a preview. Picture and class keep their size until another tool is picked or
  // the editor closes.
  EXPECT_EQ(picture()->get_width(), 32);
  EXPECT_EQ(cls->get_cols(), 1);

  tools->pickPencil();
  ASSERT_EQ(picture()->get_width(), 64);
  ASSERT_EQ(picture()->get_height(), 32);
  // The step of 31 visits just the first and the last row, 0 and 31.
  for (int y = 0; y < 32; y += 31) {
    for (int x = 0; x < 32; ++x) ASSERT_EQ(picture()->getPixel32(x, y), original->getPixel32(x, y)) << x;
    for (int x = 32; x < 64; ++x) ASSERT_EQ(picture()->getPixel32(x, y), 0u) << x;
  }
  EXPECT_EQ(cls->get_cols(), 2);
  EXPECT_EQ(cls->get_rows(), 1);
  EXPECT_EQ(cls->imageRect, platform::geom::Rectangle(0, 0, 64, 32));
  EXPECT_EQ(cls->get_image()->get_bitmapData(), picture());
  // The stroke buffer has to grow with the picture, since a stroke is drawn there and then merged
  // pixel by pixel at the same positions.
  EXPECT_EQ(canvas->bufferData->get_width(), 64);
  EXPECT_EQ(tools->currSize->get_text(), "size: 64 x 32 pixels");
  EXPECT_EQ(canvas->get_zoom(), 8);  // fitted to the new picture
}

TEST_F(SpriteToolsResizeToolTest, ClosingWithTheToolCurrentAppliesTheSliders) {
  open();
  slide(1, 2);
  platform::events::Event click(platform::events::MouseEvent::CLICK);
  // No other tool is picked first, so closing itself has to apply the pending size.
  tools->onClose(&click);  // the "OK" button
  EXPECT_FALSE(editor->get_parent());
  EXPECT_EQ(cls->get_rows(), 2);
  // Read from the class's image and not from the canvas, because this is what remains once the
  // editor is gone.
  const auto stored = cls->get_image()->get_bitmapData();
  ASSERT_EQ(stored->get_height(), 64);
  EXPECT_EQ(stored->getPixel32(5, 31), original->getPixel32(5, 31));
  EXPECT_EQ(stored->getPixel32(5, 32), 0u);
  EXPECT_FALSE(tools->tilesW->get_parent());  // the controls leave with the editor
  EXPECT_FALSE(tools->sizeWarn->get_parent());
}

TEST_F(SpriteToolsResizeToolTest, OneCellZoomsAsFourAndShrinkingAnAnimatedClassWarns) {
  open(2, 2);
  // The class needs an animation for the warning to have a reason: shrinking from 2 x 2 to 1 x 1
  // takes away cells it may use.
  cls->get_image()->addAnimation(std::make_shared<assets::Animation>("walk"));
  slide(1, 1);
  EXPECT_EQ(canvas->get_zoom(), 4);
  EXPECT_TRUE(tools->sizeWarn->get_visible());
  slide(2, 2);
  EXPECT_FALSE(tools->sizeWarn->get_visible());
}

TEST_F(SpriteToolsResizeToolTest, SizesPastTheSlidersAreCutAndTraced) {
  open();
  // A browser picture, a rotate or a history state may ask for anything.
  tools->resizeTile(Point(40, 3));
  EXPECT_TRUE(trace.contains("cut to (x=32, y=3)"));
  EXPECT_EQ(cls->get_cols(), 32);
  EXPECT_EQ(picture()->get_width(), 1024);
  EXPECT_EQ(picture()->get_height(), 96);
  // The slider follows the size that was applied, not the 40 that was asked for.
  EXPECT_EQ(tools->tilesW->get_value(), 32);
  const auto kept = picture();
  // A size that is no number leaves the picture alone, down to the same bitmap object.
  tools->resizeTile(Point(std::nan(""), 1));
  EXPECT_TRUE(trace.contains("resize skipped"));
  EXPECT_EQ(picture(), kept);
}

TEST_F(SpriteToolsResizeToolTest, EveryRoadIntoTheResizeStaysWithinTheSliders) {
  struct Road {
    const char* name;
    std::int32_t cols, rows;  // the class it starts from
    // A plain function pointer, so the entries are lambdas without captures and get the editor of
    // their own round as an argument.
    void (*take)(SpriteEdit& editor);
    std::int32_t width, height;  // the picture it ends with
  };
  // Sizes are rounded up to whole cells, then cut. The browser picture of 2000 x 40 needs 63 x 2
  // cells and gets 32 x 2, so 1024 x 64. The history state of 40 x 5000 ends at 2 x 32 cells. The
  // rotate asks for a square of the longer side, 40 x 40, and gets 32 x 32.
  const Road roads[] = {
      {"a browser picture", 1, 1,
       [](SpriteEdit& editor) {
         editor.setNewSprite(std::make_shared<BitmapData>(2000, 40, true, 0xFF00FF00), std::nullopt, std::nullopt);
       },
       1024, 64},
      {"a history state", 1, 1,
       [](SpriteEdit& editor) { editor.history->checkSizes(std::make_shared<BitmapData>(40, 5000, true, 0u)); },
       64, 1024},
      {"a rotate", 40, 1, [](SpriteEdit& editor) { editor.rotate(); }, 1024, 1024},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    open(road.cols, road.rows);
    // Cleared after opening, so the "cut to" found below comes from this road and not from an
    // earlier round.
    trace.clear();
    road.take(*editor);
    EXPECT_TRUE(trace.contains("cut to"));
    EXPECT_EQ(picture()->get_width(), road.width);
    EXPECT_EQ(picture()->get_height(), road.height);
    EXPECT_EQ(cls->get_cols(), road.width / 32);
    EXPECT_EQ(cls->get_rows(), road.height / 32);
    // Every round opens a window of its own, so this one is closed before the next begins.
    editor->close();
  }
}

}  // namespace
}  // namespace spritetoolstest
