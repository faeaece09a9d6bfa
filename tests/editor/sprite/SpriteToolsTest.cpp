// The sprite editor's tool column: a new column's state, the settings each tool shows, the cursor by tool,
// size and zoom, the colour, the size slider, the thumbnail's fit and tiling, the hand keeping the action and
// the snapped anchor of the pencil and the eraser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "assets/Image.hpp"
#include "base/Config.hpp"
#include "base/RunState.hpp"
#include "editor/sprite/ColorChooserEnhanced.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "model/DrawHistory.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/geom/Rectangle.hpp"
#include "editor/sprite/SpriteToolsFixture.hpp"
#include "support/WidgetKitTest.hpp"
#include "widgets/ConfirmWindow.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/ToolTip.hpp"
#include "widgets/components/CheckBox.hpp"
#include "widgets/components/HUISlider.hpp"

namespace sprite_tools_test {

using platform::display::BitmapData;
using platform::display::Sprite;
using ui::imageeditor::v2::EditableBitmap2;
using ui::imageeditor::v2::SpriteTools;
namespace gfx = platform::display::gfx;

// Tests the tool column at two levels: on its own over a bare canvas, and inside a running editor.
// The first group calls the pick methods, the setters and the stored action directly, then reads
// back widgets, cursor and thumbnail. The second sends pointer events or actions and reads the
// picture, the history, the grid and the confirm window. The drawing size and the last colour are
// statics shared by every column, so a test sets the size after its column is populated and the
// last colour before.
class SpriteToolsTest : public testsupport::WidgetKitTest {
 protected:
  // The overlay is a static of RunState, so each test gets a new one here and TearDown lets go of
  // it; otherwise it would carry over into the next test.
  void SetUp() override {
    WidgetKitTest::SetUp();
    RunState::overlay = std::make_shared<Sprite>();
    holder_ = std::make_shared<Sprite>();
  }
  void TearDown() override {
    // The column goes before the canvas it was created over, and both go while the base fixture is
    // still set up. The holder is left to the fixture's own destruction, which comes after
    // TearDown.
    tools.reset();
    canvas.reset();
    RunState::overlay.reset();
    WidgetKitTest::TearDown();
  }

  // A column over a canvas of the given picture, with no window around it.
  void build(std::int32_t w = 32, std::int32_t h = 32) {
    // The picture starts fully transparent, with w and h in image pixels. A second call in the
    // same test replaces both canvas and column but keeps the holder.
    canvas = EditableBitmap2::create(holder_, std::make_shared<BitmapData>(w, h, true, 0));
    tools = SpriteTools::create(nullptr, canvas);
    // Populating resets the shared size, so a test that wants another size has to assign it after
    // build().
    tools->populate();
  }

  // The buttons the table gives, with their tool (none for the one-shot commands).
  std::vector<std::pair<const char*, std::shared_ptr<ui::IconButton>>> buttons() const {
    // The table stores pointers to members, not buttons, so each is resolved against the current
    // column. Rows without a button are left out, and the tool name stays null for a command.
    std::vector<std::pair<const char*, std::shared_ptr<ui::IconButton>>> out;
    for (const auto& row : SpriteTools::toolTable())
      if (row.button) out.emplace_back(row.tool, (*tools).*row.button);
    return out;
  }

  std::shared_ptr<Sprite> holder_;
  std::shared_ptr<EditableBitmap2> canvas;
  std::shared_ptr<SpriteTools> tools;
};

TEST_F(SpriteToolsTest, NewColumnStartsWithPencilLastColourSnapOnFillOff) {
  // The new column takes its colour from this static, so it has to be assigned before build().
  ui::ColorChooserEnhanced::lastColor = 0xFF112233;
  SpriteTools::gSetting = 8;  // populate puts the size back to 2
  build();
  EXPECT_EQ(tools->currentTool(), SpriteTools::PENCIL);
  EXPECT_EQ(tools->currentColor, 0xFF112233u);
  EXPECT_TRUE(tools->snap->get_selected());
  EXPECT_TRUE(tools->isSnapSelected());
  EXPECT_FALSE(tools->fill->get_selected());
  EXPECT_EQ(SpriteTools::gSetting, 2);
  EXPECT_EQ(tools->gSize->get_value(), 2);
  EXPECT_TRUE(static_cast<bool>(tools->action));
  // The null test must come first: a command has no tool name, and building a std::string from a
  // null pointer is undefined.
  for (const auto& [tool, button] : buttons()) {
    ASSERT_TRUE(button);
    EXPECT_EQ(button->get_selected(), tool && std::string(tool) == SpriteTools::PENCIL) << (tool ? tool : "command");
  }
  // Seventeen buttons, thirteen of them toggles, each with its tip at the right.
  const auto all = buttons();
  // Both counts pin the table: a new button changes the first, and a new toggle changes the second
  // as well. The difference, 17 - 13 = 4, is the buttons that do not stay pressed.
  EXPECT_EQ(all.size(), 17u);
  std::size_t toggles = 0;
  for (const auto& [tool, button] : all) {
    toggles += button->get_toggle() ? 1 : 0;
    EXPECT_EQ(ui::ToolTip::positionOf(*button), ui::TipPos::Right);
  }
  EXPECT_EQ(toggles, 13u);
  ASSERT_TRUE(ui::ToolTip::messageOf(*tools->paintcanBtn));
  EXPECT_EQ(*ui::ToolTip::messageOf(*tools->paintcanBtn), "fill area with color (b)");
  // The OK button against the bottom of the column.
  EXPECT_EQ(tools->OK->get_x(), 5);
  // With a height of 30, an offset of 55 leaves 25 pixels free under the button.
  EXPECT_EQ(tools->OK->get_y(), tools->get_height() - 55);
  EXPECT_EQ(tools->OK->get_width(), 130);
  EXPECT_EQ(tools->OK->get_height(), 30);
  EXPECT_EQ(tools->get_width(), SpriteTools::WIDTH);
}

TEST_F(SpriteToolsTest, EachPickShowsItsSettingsAndSelectsOnlyItsButton) {
  build();
  // Holds a pointer to the pick method, so one loop can run them all; they are called with a null
  // event because nothing was clicked. The flags say which settings must be visible after the
  // pick.
  struct Case {
    void (SpriteTools::*pick)(platform::events::Event*);
    const char* tool;
    bool size, snap, pixelPerfect, fill;
  };
  // The order matters at the end: the brush is last because the checks after the loop read the
  // state it leaves. Pixel-perfect belongs to the pencil alone, and fill to the rectangle and the
  // ellipse.
  const Case cases[] = {
      {&SpriteTools::pickPencil, SpriteTools::PENCIL, true, true, true, false},
      {&SpriteTools::pickEraser, SpriteTools::ERASER, true, true, false, false},
      {&SpriteTools::pickBucket, SpriteTools::BUCKET, false, false, false, false},
      {&SpriteTools::pickLine, SpriteTools::LINE, true, true, false, false},
      {&SpriteTools::pickRect, SpriteTools::RECT, true, true, false, true},
      {&SpriteTools::pickEllipse, SpriteTools::ELLIPSE, true, true, false, true},
      {&SpriteTools::pickMove, SpriteTools::HAND, false, false, false, false},
      {&SpriteTools::pickShift, SpriteTools::SHIFT, true, true, false, false},
      {&SpriteTools::pickSelect, SpriteTools::SELECT, false, false, false, false},
      {&SpriteTools::pickZoom, SpriteTools::ZOOM, false, false, false, false},
      {&SpriteTools::pickDropper, SpriteTools::DROPPER, false, false, false, false},
      {&SpriteTools::pickBrush, SpriteTools::BRUSH, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    ((*tools).*c.pick)(nullptr);
    EXPECT_EQ(tools->currentTool(), c.tool);
    EXPECT_EQ(tools->gSize->get_visible(), c.size);
    EXPECT_EQ(tools->snap->get_visible(), c.snap);
    EXPECT_EQ(tools->pixelPerfect->get_visible(), c.pixelPerfect);
    EXPECT_EQ(tools->fill->get_visible(), c.fill);
    // Every button is checked after every pick, so a button left selected by the previous case
    // shows up as well as one that was not selected.
    for (const auto& [tool, button] : buttons())
      EXPECT_EQ(button->get_selected(), tool && std::string(tool) == c.tool) << (tool ? tool : "command");
    EXPECT_FALSE(tools->cursor->get_visible());
  }
  // The brush turns snapping off until the next pick.
  EXPECT_FALSE(tools->snap->get_enabled());
  tools->pickLine();
  EXPECT_TRUE(tools->snap->get_enabled());
}

TEST_F(SpriteToolsTest, CursorFollowsToolSizeZoomAndColour) {
  build();
  // Zoom and size are in place before the pick, so the cursor read afterwards reflects both.
  canvas->set_zoom(10);
  SpriteTools::gSetting = 8;
  tools->setColor(0xFF00FF00);
  tools->pickPencil();
  auto data = tools->cursor->get_bitmapData();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->get_width(), 8);
  EXPECT_EQ(data->get_height(), 8);
  // The bitmap holds one pixel per image pixel and the zoom sits in the scale: 8 pixels × 10 = 80
  // on screen.
  EXPECT_EQ(tools->cursor->get_scaleX() * data->get_width(), 80);
  EXPECT_EQ(tools->cursor->get_scaleY() * data->get_height(), 80);
  EXPECT_EQ(data->getPixel32(3, 3), 0xFF00FF00u);
  EXPECT_EQ(tools->cursor->get_alpha(), 1);

  // The eraser stays translucent white whatever the colour.
  tools->pickEraser();
  EXPECT_EQ(tools->cursor->get_bitmapData()->getPixel32(0, 0), 0xFFFFFFFFu);
  EXPECT_DOUBLE_EQ(tools->cursor->get_alpha(), 0.6);
  // The colour changes while the eraser is active, so this covers the rebuild started by a colour
  // change, not only the one started by the pick.
  tools->setColor(0xFFFF0000);
  EXPECT_EQ(tools->cursor->get_bitmapData()->getPixel32(0, 0), 0xFFFFFFFFu);
  EXPECT_DOUBLE_EQ(tools->cursor->get_alpha(), 0.6);

  // A half-transparent colour keeps its own alpha in the cursor.
  tools->pickBucket();
  tools->setColor(0x80123456);
  // The pixel already carries the alpha 0x80, about half. The cursor object has to be at alpha 1,
  // or the transparency would be applied twice.
  EXPECT_EQ(tools->cursor->get_bitmapData()->getPixel32(0, 0), 0x80123456u);
  EXPECT_EQ(tools->cursor->get_alpha(), 1);
}

TEST_F(SpriteToolsTest, BrushStampFollowsColourAndSizeWhileTheCursorStaysHidden) {
  build();
  // The eraser comes first so that its white cursor precedes the brush; a blue stamp then shows
  // that the stamp follows the drawing colour and not the previous tool.
  tools->pickEraser();
  tools->pickBrush();
  EXPECT_FALSE(tools->cursor->get_visible());
  tools->setColor(0xFF0000FF);
  SpriteTools::gSetting = 4;
  tools->rebuildCursor();  // as the grid redraw does after a size change
  auto stamp = tools->brushStamp->get_bitmapData();
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->get_width(), 4);
  EXPECT_EQ(stamp->getPixel32(0, 0), 0xFF0000FFu);
  // Opposite corners of the 4 × 4 stamp are read, so a stamp filled only in part at the old size
  // would fail.
  EXPECT_EQ(stamp->getPixel32(3, 3), 0xFF0000FFu);
  EXPECT_FALSE(tools->cursor->get_visible());
}

TEST_F(SpriteToolsTest, SetColorWithTheCurrentColourRebuildsNothing) {
  build();
  tools->setColor(0xFF445566);
  // A rebuild is recognised by the identity of the bitmap, not by its pixels. Holding the old
  // pointer keeps that bitmap alive, so a new one cannot turn up at the same address.
  const auto before = tools->cursor->get_bitmapData();
  tools->setColor(0xFF445566);
  EXPECT_EQ(tools->cursor->get_bitmapData(), before);
  tools->setColor(0xFF445567);
  EXPECT_NE(tools->cursor->get_bitmapData(), before);
  // The chooser works without alpha: 0xFF445567 comes back as 0x445567.
  EXPECT_EQ(tools->colorChooser->get_value(), 0x445567);
}

TEST_F(SpriteToolsTest, SizeSliderPositionGivesTheSize) {
  build();
  struct Case {
    double position;
    std::int32_t size;
  };
  // Position 0 keeps the size before it.
  const Case cases[] = {{1, 1}, {0, 1}, {3, 4}, {4, 8}, {0, 8}, {2, 2}};
  // The cases depend on their order, since position 0 has no size of its own: it gives 1 after
  // position 1 and 8 after position 4. The other positions double the size each step, so position
  // 3 gives 4 and position 4 gives 8.
  for (const auto& c : cases) {
    tools->gSize->set_value(c.position);
    tools->updateGridSetting();
    EXPECT_EQ(SpriteTools::gSetting, c.size) << "position " << c.position;
  }
}

// The last rectangle drawn into the thumbnail and the matrix of the fill before it.
struct ThumbDraw {
  // Stays all zero when nothing was drawn, so a missing rectangle fails on its size.
  gfx::DrawRect rect{};
  std::optional<platform::geom::Matrix> matrix;
  std::size_t bitmapFills = 0;
};
// Walks the recorded commands in drawing order and lets each one overwrite the one before, so the
// background painted first drops out of the result. The bitmap fills are counted, since
// overwriting would otherwise hide how many there were.
ThumbDraw lastThumbDraw(const Sprite& thumb) {
  ThumbDraw out;
  for (const auto& command : thumb.get_graphics().get_commands()) {
    if (const auto* fill = std::get_if<gfx::BeginBitmapFill>(&command)) {
      out.matrix = fill->matrix;
      ++out.bitmapFills;
    }
    if (const auto* rect = std::get_if<gfx::DrawRect>(&command)) out.rect = *rect;
  }
  return out;
}

TEST_F(SpriteToolsTest, ThumbnailCentresAndShrinksButNeverEnlarges) {
  struct Case {
    std::int32_t w, h;
    double x, y, width, height, scale;
  };
  // The area is 140 × 128. A 16 × 16 picture keeps scale 1 and sits at (140 - 16) / 2 = 62 and
  // (128 - 16) / 2 = 56. A 280 × 64 picture needs 140 / 280 = 0.5, which makes it 140 × 32 and
  // puts it at y = (128 - 32) / 2 = 48. The last case fits exactly and gets no margin.
  const Case cases[] = {
      {16, 16, 62, 56, 16, 16, 1},
      {280, 64, 0, 48, 140, 32, 0.5},
      {140, 128, 0, 0, 140, 128, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    build(c.w, c.h);
    const auto draw = lastThumbDraw(*tools->thumbHolder);
    EXPECT_EQ(draw.rect.x, c.x);
    EXPECT_EQ(draw.rect.y, c.y);
    EXPECT_EQ(draw.rect.width, c.width);
    EXPECT_EQ(draw.rect.height, c.height);
    ASSERT_TRUE(draw.matrix);
    EXPECT_DOUBLE_EQ(draw.matrix->a, c.scale);
    // A bitmap fill is placed by its matrix and not by the rectangle it fills. The translation has
    // to equal the rectangle's corner, or the picture would appear shifted and wrapped inside it.
    EXPECT_DOUBLE_EQ(draw.matrix->tx, c.x);
    EXPECT_DOUBLE_EQ(draw.matrix->ty, c.y);
  }
}

TEST_F(SpriteToolsTest, TiledThumbnailRepeatsTheFrameFromTheCorner) {
  build(16, 16);
  tools->tile->set_selected(true);
  // The thumbnail is redrawn by hand here, so the check does not depend on the box announcing its
  // change.
  tools->resetThumb();
  const auto draw = lastThumbDraw(*tools->thumbHolder);
  EXPECT_EQ(draw.bitmapFills, 1u);  // no paper in this window: the background is black
  // Without a matrix the fill repeats at its own size from (0, 0). A 16-pixel frame fits 8 times
  // into the height of 128 and 8.75 times into the width of 140, so the last column is cut.
  EXPECT_FALSE(draw.matrix);
  EXPECT_EQ(draw.rect.x, 0);
  EXPECT_EQ(draw.rect.y, 0);
  EXPECT_EQ(draw.rect.width, 140);
  EXPECT_EQ(draw.rect.height, 128);
}

TEST_F(SpriteToolsTest, HandKeepsThePreviousAction) {
  build();
  int calls = 0;
  tools->pickLine();
  // The probe goes in after pickLine, because that pick installs an action of its own and would
  // overwrite it.
  tools->action = [&calls](std::int32_t, std::int32_t, std::int32_t) { ++calls; };
  tools->pickMove();
  EXPECT_TRUE(tools->isHand());
  ASSERT_TRUE(static_cast<bool>(tools->action));
  tools->action(1, 1, 1);
  EXPECT_EQ(calls, 1);
  // Besides proving the replacement, this drops the probe, which refers to the local counter,
  // before that counter goes out of scope.
  tools->pickZoom();  // any other pick replaces it
  tools->action(1, 1, 1);
  EXPECT_EQ(calls, 1);
}

TEST_F(SpriteToolsTest, PencilAndEraserSnapToTheCentreOfTheirCell) {
  build();
  struct Case {
    void (SpriteTools::*pick)(platform::events::Event*);
    bool snap;
    std::int32_t size, x, y, ax, ay;
  };
  // With snap on, each coordinate falls to the start of its cell and then moves on by half the
  // size in whole pixels. Size 8 at x = 9: the cell starts at 8, so 8 + 4 = 12. Size 2 at 4 gives
  // 5, while 5 already is the centre. Size 1 adds nothing, and with snap off the point stays as it
  // is.
  const Case cases[] = {
      {&SpriteTools::pickPencil, true, 2, 5, 7, 5, 7},
      {&SpriteTools::pickPencil, true, 2, 4, 4, 5, 5},
      {&SpriteTools::pickPencil, true, 4, 1, 6, 2, 6},
      {&SpriteTools::pickPencil, true, 1, 3, 3, 3, 3},
      {&SpriteTools::pickPencil, false, 2, 4, 4, 4, 4},
      {&SpriteTools::pickEraser, true, 8, 9, 3, 12, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + ": " + std::to_string(c.x) + ", " + std::to_string(c.y));
    ((*tools).*c.pick)(nullptr);
    tools->snap->set_selected(c.snap);
    // Cleared so that each case starts like a new stroke, and so that the point read below can
    // only come from this case.
    tools->lastMousePos.reset();
    tools->action(c.x, c.y, c.size);
    ASSERT_TRUE(tools->lastMousePos);
    EXPECT_EQ(tools->lastMousePos->x, c.ax);
    EXPECT_EQ(tools->lastMousePos->y, c.ay);
  }
}

}  // namespace sprite_tools_test

// --- inside the window --------------------------------------------------------------------------------------

namespace sprite_tools_window_test {

using platform::display::BitmapData;
using platform::events::MouseEvent;
using ui::imageeditor::v2::SpriteTools;

// Has to differ from the drawing colours and from transparent, because the tests detect a change
// by counting the pixels that still have it.
constexpr std::uint32_t kPlain = 0xFF8040C0;

// These tests need the editor around the column, since the history, the grid display and the
// confirm window belong to it.
class SpriteToolsWindowTest : public spritetoolstest::SpriteToolsFixture {
 protected:
  // The editor over one cell of a single colour, so that painted pixels can be counted.
  void openPlain() {
    // The editor must be open before its picture can be filled. The fill writes straight into the
    // bitmap and so adds no step to the history.
    open();
    picture()->fillRect(picture()->get_rect(), kPlain);
  }

  // Lists the pixels that match the colour exactly, alpha included, as (x, y) pairs row by row. A
  // blended or half-transparent pixel does not count.
  static std::vector<std::pair<int, int>> pixelsOf(const BitmapData& data, std::uint32_t color) {
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < data.get_height(); ++y)
      for (int x = 0; x < data.get_width(); ++x)
        if (data.getPixel32(x, y) == color) out.emplace_back(x, y);
    return out;
  }
};

TEST_F(SpriteToolsWindowTest, PencilPressWithoutMovePaintsOneSnappedDotAndOneEntry) {
  openPlain();
  auto& tools = *editor->spriteTools;
  ASSERT_TRUE(tools.isPencil());
  tools.setColor(0xFF00FF00);
  const auto entries = editor->history->history.size();
  pointer(MouseEvent::MOUSE_DOWN, 4, 4);
  pointer(MouseEvent::MOUSE_UP, 4, 4);
  // Size 2 snapped: (4, 4) becomes (5, 5), the square covering it.
  const auto painted = pixelsOf(*editor->editableBitmap->get_bitmapData(), 0xFF00FF00);
  // A size of 2 paints a 2 × 2 square, hence four pixels; that (5, 5) is among them shows the dot
  // was placed by the snapped point.
  EXPECT_EQ(painted.size(), 4u);
  EXPECT_NE(std::find(painted.begin(), painted.end(), std::make_pair(5, 5)), painted.end());
  EXPECT_EQ(editor->history->history.size(), entries + 1);
  // The release forgets the anchor, so the next press does not continue from this dot.
  EXPECT_FALSE(tools.lastMousePos);
}

// What a press, its moves and the release leave behind, tool by tool: strokes, shapes and fills are one entry
// each, the brush, the selection and the dropper none; a shape press without a move draws nothing.
TEST_F(SpriteToolsWindowTest, EachToolsPressLeavesItsPixelsAndHistory) {
  // One press, its moves and a release, with what they must leave behind. The number of entries
  // and the change are separate because they can disagree: a line without a move records a step
  // but draws nothing, and the brush draws without recording one.
  struct Case {
    const char* name;
    void (SpriteTools::*pick)(platform::events::Event*);
    std::vector<std::pair<int, int>> moves;  // after the press at (2, 2)
    std::size_t entries;
    bool changed;
    std::uint32_t colour = 0xFF00FF00;  // the drawing colour after the release
  };
  const Case cases[] = {
      {"pencil stroke", &SpriteTools::pickPencil, {{5, 2}}, 1, true},
      {"eraser dot", &SpriteTools::pickEraser, {}, 1, true},
      {"line", &SpriteTools::pickLine, {{6, 2}}, 1, true},
      {"line without a move", &SpriteTools::pickLine, {}, 1, false},
      {"ellipse", &SpriteTools::pickEllipse, {{8, 8}}, 1, true},
      {"bucket", &SpriteTools::pickBucket, {}, 1, true},
      {"brush", &SpriteTools::pickBrush, {{4, 2}}, 0, true},
      {"select", &SpriteTools::pickSelect, {{6, 6}}, 0, false},
      {"dropper", &SpriteTools::pickDropper, {}, 0, false, kPlain},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openPlain();
    auto& tools = *editor->spriteTools;
    // Assigned after the editor is open, because opening builds a column that resets it. At size 1
    // snapping moves no point, so the strokes run through the pixels given.
    SpriteTools::gSetting = 1;
    ((tools).*c.pick)(nullptr);
    tools.setColor(0xFF00FF00);
    // A copy is needed, since the live bitmap is the one the tool paints on.
    const auto before = editor->editableBitmap->get_bitmapData()->clone();
    const auto entries = editor->history->history.size();
    pointer(MouseEvent::MOUSE_DOWN, 2, 2);
    for (const auto& [x, y] : c.moves) pointer(MouseEvent::MOUSE_MOVE, x, y);
    // The release happens where the last move ended, or at the press point when there was none, so
    // it never adds a movement of its own.
    pointer(MouseEvent::MOUSE_UP, c.moves.empty() ? 2 : c.moves.back().first,
            c.moves.empty() ? 2 : c.moves.back().second);
    const auto& after = *editor->editableBitmap->get_bitmapData();
    // The sizes are unsigned: had the history shrunk, the difference would wrap to a huge number
    // and still fail.
    EXPECT_EQ(editor->history->history.size() - entries, c.entries);
    EXPECT_EQ(pixelsOf(after, kPlain).size() != pixelsOf(*before, kPlain).size(), c.changed);
    // Shapes are previewed in this buffer during the drag, so after the release every pixel of it
    // has to be transparent again.
    EXPECT_TRUE(pixelsOf(*editor->editableBitmap->bufferData, 0).size() ==
                static_cast<std::size_t>(after.get_width() * after.get_height()))
        << "no preview is left";
    EXPECT_EQ(tools.currentColor, c.colour);
    // The loop opens an editor for each case, so this one is closed before the next begins.
    editor->close();
  }
}

TEST_F(SpriteToolsWindowTest, ZoomDragNeedsSixteenPixelsAndGoesByDirection) {
  openPlain();
  auto& tools = *editor->spriteTools;
  tools.pickZoom();
  canvas->set_zoom(8);
  tools.action(100, 100, 0);  // the first move anchors
  tools.action(115, 100, 0);
  EXPECT_EQ(canvas->get_zoom(), 8) << "15 px does nothing";
  // The distance is still measured from 100, since the 15-pixel move did not shift the anchor: 116
  // - 100 = 16. Had it moved to 115, this would be a step of 1.
  tools.action(116, 100, 0);
  EXPECT_EQ(canvas->get_zoom(), 9) << "16 right zooms in";
  // The anchor moved to 116 with the last zoom, so 132 - 116 = 16 is needed for another step.
  tools.action(132, 100, 0);
  EXPECT_EQ(canvas->get_zoom(), 10) << "a further 16 zooms in again";
  tools.action(132, 116, 0);
  EXPECT_EQ(canvas->get_zoom(), 9) << "16 down zooms out";
  // From (132, 116) this is 8 right and 8 down.
  tools.action(140, 124, 0);
  EXPECT_EQ(canvas->get_zoom(), 9) << "a tie counts as vertical, 8 down is below the threshold";
}

TEST_F(SpriteToolsWindowTest, SelectStopsAtThePicturesRightAndBottom) {
  openPlain();
  auto& tools = *editor->spriteTools;
  tools.pickSelect();
  EXPECT_DOUBLE_EQ(editor->displayBuffer->get_alpha(), 0.7);
  tools.action(2, 3, 2);
  // The point lies outside the 32 × 32 picture. From the anchor (2, 3) the selection can reach 32
  // - 2 = 30 across and 32 - 3 = 29 down.
  tools.action(40, 50, 2);
  ASSERT_TRUE(editor->editableBitmap->selectedRect);
  EXPECT_EQ(*editor->editableBitmap->selectedRect, platform::geom::Rectangle(2, 3, 30, 29));
  tools.pickPencil();
  // The dimming belongs to the selection tool, so the next pick has to undo it or every later tool
  // would draw on a faded buffer.
  EXPECT_DOUBLE_EQ(editor->displayBuffer->get_alpha(), 1);
  EXPECT_FALSE(editor->editableBitmap->selectedRect) << "a pick clears the selection";
}

TEST_F(SpriteToolsWindowTest, SizeSliderAtZeroKeepsTheSizeAndEmptiesTheGrid) {
  openPlain();
  auto& tools = *editor->spriteTools;
  tools.gSize->set_value(3);
  tools.updateGridSetting();
  EXPECT_EQ(SpriteTools::gSetting, 4);
  EXPECT_FALSE(editor->gridDisplay->get_graphics().isEmpty());
  // Position 0 switches the grid off without touching the size, so the size alone does not tell
  // whether a grid is shown.
  tools.gSize->set_value(0);
  tools.updateGridSetting();
  EXPECT_EQ(SpriteTools::gSetting, 4);
  EXPECT_TRUE(editor->gridDisplay->get_graphics().isEmpty());
  tools.gSize->set_value(4);
  tools.updateGridSetting();
  EXPECT_EQ(SpriteTools::gSetting, 8);
  EXPECT_FALSE(editor->gridDisplay->get_graphics().isEmpty());
}

TEST_F(SpriteToolsWindowTest, TrashAsksFirstAndConfirmClearsTheFrameAsOneEntry) {
  openPlain();
  auto& tools = *editor->spriteTools;
  tools.pickLine();
  // Counted before the first question, so the single entry expected at the end also shows that the
  // cancelled and the replaced question recorded nothing.
  const auto entries = editor->history->history.size();
  tools.confirmSpriteDelete();
  auto first = editor->confirmPop;
  ASSERT_TRUE(first);
  EXPECT_EQ(first->get_parent(), overlay);
  EXPECT_EQ(first->get_message(), "Are you sure you want to delete?");
  first->onCancel();
  EXPECT_EQ(editor->editableBitmap->get_bitmapData()->getPixel32(0, 0), kPlain) << "cancelled: untouched";

  tools.confirmSpriteDelete();
  tools.confirmSpriteDelete();  // a second ask replaces the first
  // Fetched only after the second question, because the editor now points to the window that
  // replaced the earlier one.
  const auto pop = editor->confirmPop;
  ASSERT_TRUE(pop);
  EXPECT_EQ(overlay->getChildIndex(pop) >= 0, true);
  pop->confirm();
  const auto& data = *editor->editableBitmap->get_bitmapData();
  EXPECT_EQ(pixelsOf(data, 0).size(), static_cast<std::size_t>(data.get_width() * data.get_height()));
  EXPECT_EQ(editor->history->history.size(), entries + 1);
  EXPECT_TRUE(editor->dirty);
  EXPECT_EQ(tools.currentTool(), SpriteTools::LINE) << "the tool stays";
}

TEST_F(SpriteToolsWindowTest, ADeleteConfirmedAfterTheEditorClosedLeavesThePicture) {
  openPlain();
  editor->spriteTools->confirmSpriteDelete();
  // The local pointer keeps the window alive past the editor's closing, so its confirmation can
  // still arrive late.
  const auto pop = editor->confirmPop;
  ASSERT_TRUE(pop);
  editor->close();
  pop->confirm();
  ASSERT_TRUE(editor->image->get_bitmapData());
  EXPECT_EQ(editor->image->get_bitmapData()->getPixel32(3, 3), kPlain);
}

TEST_F(SpriteToolsWindowTest, AMissingIconGivesAButtonWithoutAPicture) {
  // The icons from the local service, all but one.
  util::Config().loadText("<config><servicesURL>" + http.url("/api") + "</servicesURL><assetURL>" + http.url("") +
                          "</assetURL><platform>desktop</platform></config>");
  // Installed before the editor is created, because creation is what requests the icons. Every PNG
  // except the trash icon is answered with a white square, and all other requests get a 404.
  http.fallback([](const nettest::Request& r) -> nettest::Response {
    if (r.path.ends_with("/trash.png") || !r.path.ends_with(".png")) return {404, "", {}, false};
    BitmapData icon(16, 16, true, 0xFFFFFFFF);
    const auto bytes = icon.encode(icon.get_rect());
    return {200, std::string(bytes.begin(), bytes.end()), {{"Content-Type", "image/png"}}, false};
  });
  auto c = makeClass(6);
  c->get_image()->set_bitmapData(std::make_shared<BitmapData>(32, 32, true, kPlain));
  // The last argument refuses resizing, which is what disables the resize button checked at the
  // end.
  const auto kept = ui::imageeditor::v2::SpriteEdit::create(overlay, c, false);
  // Icons arrive asynchronously and the window is built only afterwards, so events are pumped
  // until both the container and the column exist. One failed icon must not hold this up.
  ASSERT_TRUE(nettest::pumpUntil([&] { return kept->container && kept->spriteTools; }));
  auto& tools = *kept->spriteTools;
  ASSERT_TRUE(tools.trashBtn);
  // Accepts either no icon object at all or one without a bitmap; the pencil below proves that the
  // other icons did load.
  EXPECT_FALSE(tools.trashBtn->icon && tools.trashBtn->icon->get_bitmapData());
  ASSERT_TRUE(tools.pencilBtn->icon);
  EXPECT_TRUE(tools.pencilBtn->icon->get_bitmapData());
  EXPECT_FALSE(tools.resizeBtn->get_enabled()) << "a picture that keeps its size";
}

}  // namespace sprite_tools_window_test
