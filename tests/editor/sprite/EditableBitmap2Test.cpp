// The sprite editor's canvas: its picture and buffer, zoom and placement, strokes, previews, the selection
// and the clipboard it shares with every canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/RunState.hpp"
#include "base/events/SpriteEditorEvent.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/events/EventDispatcher.hpp"
#include "platform/events/Subscription.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace {

using platform::display::BitmapData;
using ui::imageeditor::v2::EditableBitmap2;
using ui::imageeditor::v2::SpriteTools;

// Alpha is FF, so drawing this colour over anything leaves exactly this value and pixelsOf can
// test for equality. The half-transparent 0x80FF0000 used further down blends, which is why its
// results are checked only by range or inequality.
constexpr std::uint32_t kCanvasInk = 0xFF204060;

// Canvases are built without a parent and driven by direct calls; there is no pointer or stage
// here. Two pieces of state outlive a canvas and would carry over between tests: the cell size in
// RunState and the clipboard in SpriteTools. SetUp therefore puts both back, and tests may change
// either freely.
class EditableBitmap2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    RunState::setCellSize(32);
    SpriteTools::clipBoard.reset();  // shared by every canvas: each test starts without one
  }

  // The default fill of 0 is fully transparent, so pixels a test has not touched read back as 0
  // and can be told from painted ones.
  static std::shared_ptr<EditableBitmap2> canvas(int w, int h, std::uint32_t fill = 0) {
    return EditableBitmap2::create(nullptr, std::make_shared<BitmapData>(w, h, true, fill));
  }
  // Ask again after a resize instead of keeping the pointer: the canvas may hold another bitmap by
  // then. The resize test uses the pointer's identity to tell a refused resize from one that ran.
  static std::shared_ptr<BitmapData> image(const EditableBitmap2& c) { return c.get_bitmapData(); }
  // The pixels of one colour, as "x,y" texts in reading order.
  static std::vector<std::string> pixelsOf(const BitmapData& b, std::uint32_t color) {
    // Rows are the outer loop, so the expected lists go by y first and then x: a 2 × 2 block at
    // (4, 4) reads "4,4", "5,4", "4,5", "5,5".
    std::vector<std::string> out;
    for (int y = 0; y < b.get_height(); ++y)
      for (int x = 0; x < b.get_width(); ++x)
        if (b.getPixel32(x, y) == color) out.push_back(EditableBitmap2::toKey(x, y));
    return out;
  }
  // The selection events the canvas dispatched, in order.
  std::vector<std::string> events;
  // Declared after events, so it is destroyed before the list that the listeners write to.
  std::vector<platform::events::Subscription> subscriptions;
  // Only what the canvas dispatches after this call is recorded, so tests call it just before the
  // steps whose events they check.
  void listen(EditableBitmap2& c) {
    for (const char* type : {events::SpriteEditorEvent::SELECT, events::SpriteEditorEvent::DESELECT,
                             events::SpriteEditorEvent::CLIPBOARD})
      subscriptions.push_back(
          c.subscribe(type, platform::events::Listener([this, type](platform::events::Event&) { events.push_back(type); })));
  }
};

TEST_F(EditableBitmap2Test, OpensOnACellSizedPictureFittedAndCentred) {
  auto c = EditableBitmap2::create(nullptr);
  ASSERT_EQ(image(*c)->get_width(), 32);
  ASSERT_EQ(image(*c)->get_height(), 32);
  EXPECT_EQ(c->bufferData->get_width(), 32);
  EXPECT_EQ(c->bufferData->get_height(), 32);
  EXPECT_TRUE(pixelsOf(*image(*c), 0).size() == 32u * 32u);
  EXPECT_DOUBLE_EQ(c->get_zoom(), 16);
  EXPECT_DOUBLE_EQ(c->get_scaleX(), 16);
  // At 960 × 640, between the 140 tool column and the 152 right column, above the 42 strip.
  c->zoomIn();
  // The width left is 960 - 140 - 152 = 668 and the picture is 32 × 17 = 544 wide, so x is (668 -
  // 544) / 2 = 62.
  EXPECT_DOUBLE_EQ(c->get_zoom(), 17);
  EXPECT_DOUBLE_EQ(c->get_x(), 62);
  EXPECT_DOUBLE_EQ(c->get_y(), 17);
  EXPECT_DOUBLE_EQ(c->onionSkin->get_alpha(), 0.4);
  EXPECT_DOUBLE_EQ(c->selection->get_alpha(), 0.7);

  // A picture handed in is the canvas's own, not a copy.
  auto shared = std::make_shared<BitmapData>(8, 8, true, 0);
  auto d = EditableBitmap2::create(nullptr, shared);
  d->paint(3, 4, kCanvasInk, 1, image(*d));
  EXPECT_EQ(shared->getPixel32(3, 4), kCanvasInk);
  EXPECT_EQ(d->bufferData->get_width(), 8);
}

TEST_F(EditableBitmap2Test, ZoomStaysWithinItsRangeAndWholeFromOne) {
  auto c = canvas(32, 32);
  const double inf = std::numeric_limits<double>::infinity();
  // Limits are 0.5 and 20. From 1 upwards the fraction is dropped, so 2.7 gives 2, while 0.7 lies
  // below 1 and stays as it is. The infinities end at the nearer limit like any other value out of
  // range.
  const std::pair<double, double> cases[] = {{25, 20}, {2.7, 2}, {0.7, 0.7}, {0, 0.5}, {-3, 0.5}, {inf, 20}, {-inf, 0.5}};
  for (auto [asked, given] : cases) {
    EXPECT_DOUBLE_EQ(c->set_zoom(asked), given) << asked;
    EXPECT_DOUBLE_EQ(c->get_zoom(), given);
    EXPECT_DOUBLE_EQ(c->get_scaleX(), given);
    EXPECT_DOUBLE_EQ(c->get_scaleY(), given);
  }
  c->set_zoom(3);
  platform::system::TraceCapture trace;
  // NaN compares false with both limits, so clamping alone can't be relied on to catch it. The
  // call keeps the old zoom, returns it and leaves a trace.
  EXPECT_DOUBLE_EQ(c->set_zoom(std::nan("")), 3);
  EXPECT_TRUE(trace.contains("zoom ignored"));
  EXPECT_DOUBLE_EQ(c->get_scaleX(), 3);

  c->set_zoom(1);
  // The results fit a step of 1 put through the same limits: 1 - 1 = 0 is raised to 0.5, and 0.5 +
  // 1 = 1.5 is cut to 1. Zooming out and in again thus returns to 1.
  c->zoomOut();
  EXPECT_DOUBLE_EQ(c->get_zoom(), 0.5);
  c->zoomIn();
  EXPECT_DOUBLE_EQ(c->get_zoom(), 1);
  c->set_zoom(20);
  c->zoomIn();
  EXPECT_DOUBLE_EQ(c->get_zoom(), 20);
}

TEST_F(EditableBitmap2Test, ZoomToFitMeasuresByThirtyTwoPixels) {
  struct Case {
    int w, h, scale;
    double zoom;
  };
  // With scale 0 the results follow 16 divided by the whole number of 32-pixel units in the longer
  // side. 48 holds one unit and gives 16; 100 holds three, and 16 / 3 = 5.33 is cut to 5; 1024
  // holds 32 and gives 0.5. A positive scale is taken as the zoom itself, and a negative one
  // counts as 0.
  const Case cases[] = {{32, 32, 0, 16},  {64, 64, 0, 8},     {64, 48, 0, 8},   {48, 48, 0, 16},
                        {100, 20, 0, 5},  {256, 256, 0, 2},   {1024, 1024, 0, 0.5}, {1024, 1024, 4, 4},
                        {8, 8, 4, 4},     {32, 32, -5, 16}};
  for (const auto& k : cases) {
    auto c = canvas(k.w, k.h);
    c->zoomToFit(k.scale);
    EXPECT_DOUBLE_EQ(c->get_zoom(), k.zoom) << k.w << " x " << k.h << " scale " << k.scale;
  }
}

TEST_F(EditableBitmap2Test, ResizeKeepsTheTopLeftAndRenewsTheBuffer) {
  auto c = canvas(32, 32);
  c->paint(1, 1, kCanvasInk, 1, image(*c));
  c->paint(31, 31, kCanvasInk, 1, image(*c));
  c->paint(0, 0, kCanvasInk, 1, c->bufferData);
  const auto buffer = c->bufferData;
  // Asking for the current size must do nothing: the buffer stays the same object and keeps its
  // pixel, so a preview in progress would survive.
  c->resize(32, 32);
  EXPECT_EQ(c->bufferData, buffer);
  EXPECT_EQ(c->bufferData->getPixel32(0, 0), kCanvasInk);

  // Wider but lower: row 31 no longer exists, so only (1, 1) is left of the two painted pixels.
  // The buffer has to match the new size and starts empty, losing its pixel at (0, 0).
  c->resize(40, 20);
  ASSERT_EQ(image(*c)->get_width(), 40);
  ASSERT_EQ(image(*c)->get_height(), 20);
  EXPECT_EQ(pixelsOf(*image(*c), kCanvasInk), std::vector<std::string>{"1,1"});  // (31, 31) cut off
  EXPECT_EQ(c->bufferData->get_width(), 40);
  EXPECT_EQ(c->bufferData->get_height(), 20);
  EXPECT_TRUE(pixelsOf(*c->bufferData, kCanvasInk).empty());

  platform::system::TraceCapture trace;
  const auto kept = image(*c);
  // Zero and negative sides are refused, and so are huge ones. 40 × 2^30 would overflow a 32-bit
  // pixel count, while 2^20 × 20 would still fit, so the refusal can't rest on overflow alone. The
  // trace is cleared for each case so that an earlier message can't satisfy the check.
  for (auto [w, h] : std::vector<std::pair<int, int>>{{0, 20}, {40, -1}, {1 << 20, 20}, {40, 1 << 30}}) {
    trace.clear();
    c->resize(w, h);
    EXPECT_EQ(image(*c), kept);
    EXPECT_TRUE(trace.contains("resize refused")) << w << " x " << h;
  }
}

TEST_F(EditableBitmap2Test, MergeShiftsTheBufferOverThePictureAndEraseAllClearsToZero) {
  auto c = canvas(8, 8, 0xFFFFFFFF);
  c->paint(0, 0, kCanvasInk, 1, c->bufferData);
  c->paint(7, 7, kCanvasInk, 1, c->bufferData);
  c->paint(1, 0, 0x80FF0000, 1, c->bufferData);
  // Buffer pixels move by (2, 3): (0, 0) lands on (2, 3), (1, 0) on (3, 3), and (7, 7) would land
  // on (9, 10), outside the 8 × 8 picture.
  c->mergeBuffers(2, 3);
  EXPECT_EQ(image(*c)->getPixel32(2, 3), kCanvasInk);
  EXPECT_EQ(image(*c)->getPixel32(0, 0), 0xFFFFFFFFu);
  // Half-transparent red over opaque white must come out opaque and be neither white nor pure red,
  // which shows the merge blends rather than overwrites.
  const std::uint32_t blended = image(*c)->getPixel32(3, 3);
  EXPECT_EQ(blended >> 24, 0xFFu);
  EXPECT_NE(blended, 0xFFFFFFFFu);
  EXPECT_NE(blended & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(pixelsOf(*image(*c), kCanvasInk).size(), 1u);  // (7, 7) moved past the edge
  EXPECT_EQ(c->bufferData->getPixel32(0, 0), kCanvasInk);   // the buffer itself is kept

  c->eraseAll();
  EXPECT_EQ(pixelsOf(*image(*c), 0).size(), 64u);
}

TEST_F(EditableBitmap2Test, BrushStampsLandHalfABrushUpAndLeftAndErasingClearsSquares) {
  auto c = canvas(8, 8);
  auto brush = std::make_shared<platform::display::Shape>();
  // The fill takes colour and opacity separately, so the alpha byte is masked off and given as 1.
  brush->get_graphics().beginFill(kCanvasInk & 0xFFFFFF, 1);
  brush->get_graphics().drawRect(0, 0, 2, 2);
  // A brush of size 2 is shifted by 2 / 2 = 1, so asking for (5, 5) covers 4 … 5 on both axes.
  c->paintBrush(5, 5, brush, 2);
  EXPECT_EQ(pixelsOf(*image(*c), kCanvasInk), (std::vector<std::string>{"4,4", "5,4", "4,5", "5,5"}));
  platform::system::TraceCapture trace;
  c->paintBrush(1, 1, nullptr, 2);
  EXPECT_TRUE(trace.contains("no brush"));

  c->erase(5, 5, 1);
  EXPECT_EQ(pixelsOf(*image(*c), kCanvasInk).size(), 3u);
  c->erase(5, 5, 2);  // the square paint makes without snapping: 4 … 5
  EXPECT_TRUE(pixelsOf(*image(*c), kCanvasInk).empty());
  EXPECT_EQ(c->colorAt(4, 4), 0u);
  // After the erasing the whole picture is 0 again, one even area, so a fill started at (0, 0) has
  // to reach the opposite corner.
  c->fill(0, 0, kCanvasInk);
  EXPECT_EQ(c->colorAt(7, 7), kCanvasInk);
}

TEST_F(EditableBitmap2Test, StrokesPaintEachPixelOnce) {
  auto c = canvas(6, 6);
  c->startLine();
  c->drawLine(0, 0, 2, 2, kCanvasInk, 1);
  // Both segments include (2, 2). The path is keyed by "x,y" and already holds it, so 3 + 3 pixels
  // make 5 entries.
  c->drawLine(2, 2, 4, 4, kCanvasInk, 1);
  EXPECT_EQ(pixelsOf(*image(*c), kCanvasInk), (std::vector<std::string>{"0,0", "1,1", "2,2", "3,3", "4,4"}));
  EXPECT_EQ(c->path->size(), 5u);
  EXPECT_EQ(c->path->count("3,3"), 1u);
  // Back over itself in another colour: not painted again.
  c->drawLine(4, 4, 0, 0, 0xFF00FF00, 1);
  EXPECT_EQ(pixelsOf(*image(*c), kCanvasInk).size(), 5u);
  c->endLine();
  EXPECT_FALSE(c->path.has_value());
  // Ending a stroke that has already ended must do no harm.
  c->endLine();

  // A new stroke paints and records again; a click paints once, and a repeated click nothing.
  c->startLine();
  c->drawLine(2, 2, 2, 2, 0xFF00FF00, 1);
  EXPECT_EQ(image(*c)->getPixel32(2, 2), 0xFF00FF00u);
  // The path entry's p is the colour the pixel had before this stroke, here the ink left by the
  // previous one, while the picture already shows green. Pixel-perfect drawing needs that old
  // colour to undo a corner.
  EXPECT_EQ(c->path->find(2, 2)->p, kCanvasInk);
  c->drawLine(2, 2, 2, 2, 0xFF0000FF, 1);
  EXPECT_EQ(image(*c)->getPixel32(2, 2), 0xFF00FF00u);
  c->endLine();
}

TEST_F(EditableBitmap2Test, PixelPerfectStrokeGivesItsCornersTheirColoursBack) {
  auto c = canvas(4, 4);
  // Each pixel gets its own colour, for example 0xFF000011 at (1, 0) and 0xFF000022 at (2, 1), so
  // a corner restored from the wrong place would show.
  const auto before = [](int x, int y) { return 0xFF000000u | std::uint32_t(x * 16 + y + 1); };
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) image(*c)->setPixel32(x, y, before(x, y));
  c->pixelPerfect = true;
  c->startLine();
  // A staircase with corners at (1, 0) and (2, 1). A corner is known only once the next move is
  // in: (1, 0) goes when (1, 1) arrives. (2, 1) is still kept at i = 3, because (1, 1) is now the
  // pixel before it, and goes when (2, 2) arrives.
  const int moves[][2] = {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}};
  int px = 0, py = 0;
  for (int i = 0; i < 5; ++i) {
    c->drawLine(px, py, moves[i][0], moves[i][1], kCanvasInk, 1);
    px = moves[i][0];
    py = moves[i][1];
    if (i == 1) {
      EXPECT_EQ(c->path->count("1,0"), 1u);
    } else if (i == 2) {
      EXPECT_EQ(c->path->count("1,0"), 0u) << "removed after the second move";
    } else if (i == 3) {
      EXPECT_EQ(c->path->count("2,1"), 1u);
    }
  }
  c->endLine();
  EXPECT_EQ(pixelsOf(*image(*c), kCanvasInk), (std::vector<std::string>{"0,0", "1,1", "2,2"}));
  EXPECT_EQ(image(*c)->getPixel32(1, 0), before(1, 0));
  EXPECT_EQ(image(*c)->getPixel32(2, 1), before(2, 1));
}

TEST_F(EditableBitmap2Test, StrokeMisuseIsTracedAndPaintsNothing) {
  auto c = canvas(8, 8);
  platform::system::TraceCapture trace;
  c->drawLine(0, 0, 3, 3, kCanvasInk, 1);  // no stroke started
  EXPECT_TRUE(trace.contains("no stroke started"));
  c->startLine();
  // The far end is rejected before any pixel is painted or recorded, so a refused segment leaves
  // the stroke open and its path empty.
  c->drawLine(0, 0, 2000000000, 5, kCanvasInk, 1);
  EXPECT_TRUE(trace.contains("out of reach"));
  EXPECT_TRUE(c->path->empty());
  c->drawLine(1, 1, 1, 1, kCanvasInk, -4);  // a size below 1 draws one pixel
  EXPECT_EQ(pixelsOf(*image(*c), kCanvasInk), std::vector<std::string>{"1,1"});
  EXPECT_EQ(c->path->find(1, 1)->s, 1);
  // A refused preview must not mark the buffer dirty, or the next release would merge it as if
  // something had been drawn.
  c->showLine(0, 0, -2000000000, 0, kCanvasInk, 1);
  EXPECT_FALSE(c->bufferDirty);
  EXPECT_EQ(pixelsOf(*image(*c), kCanvasInk).size(), 1u);
}

TEST_F(EditableBitmap2Test, PreviewsDrawInTheBufferUntilTheRelease) {
  auto c = canvas(8, 8);
  // Only x is equal at the two ends, so this still counts as a drag and gives a one-pixel-wide
  // column. A preview is skipped only when both coordinates match.
  c->showRect(2, 2, 2, 5, kCanvasInk, 1);
  EXPECT_TRUE(c->bufferDirty);
  EXPECT_EQ(pixelsOf(*c->bufferData, kCanvasInk), (std::vector<std::string>{"2,2", "2,3", "2,4", "2,5"}));
  EXPECT_TRUE(pixelsOf(*image(*c), kCanvasInk).empty());
  // Equal end points leave the preview as it is, for every shape.
  c->showLine(4, 4, 4, 4, kCanvasInk, 1);
  c->showRect(4, 4, 4, 4, kCanvasInk, 1);
  c->showEllipse(4, 4, 4, 4, kCanvasInk, 1);
  EXPECT_EQ(pixelsOf(*c->bufferData, kCanvasInk).size(), 4u);
  // Each preview replaces the last.
  c->showLine(0, 0, 3, 0, kCanvasInk, 1);
  EXPECT_EQ(pixelsOf(*c->bufferData, kCanvasInk), (std::vector<std::string>{"0,0", "1,0", "2,0", "3,0"}));
  // The release merges the dirty buffer into the picture, then empties it and drops the flag, so a
  // second release can't merge the same shape twice.
  c->onMouseUp();
  EXPECT_FALSE(c->bufferDirty);
  EXPECT_EQ(pixelsOf(*image(*c), kCanvasInk), (std::vector<std::string>{"0,0", "1,0", "2,0", "3,0"}));
  EXPECT_TRUE(pixelsOf(*c->bufferData, kCanvasInk).empty());

  // A release with nothing shown and nothing selected changes nothing.
  listen(*c);
  c->onMouseUp();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(pixelsOf(*image(*c), kCanvasInk).size(), 4u);
}

TEST_F(EditableBitmap2Test, ThinEllipseFillIsReportedOnlyWhenItRuns) {
  auto c = canvas(9, 9);
  platform::system::TraceCapture trace;
  c->showEllipse(0, 0, 1, 5, kCanvasInk, 1, true);
  EXPECT_FALSE(trace.contains("fill circle"));
  c->showEllipse(0, 0, 8, 8, kCanvasInk, 1, true);
  EXPECT_TRUE(trace.contains("fill circle from 4 to 4"));
  EXPECT_EQ(c->bufferData->getPixel32(4, 4), kCanvasInk);
  // Without clearing, the message from the previous ellipse would still be there and the check for
  // its absence would fail.
  trace.clear();
  c->showEllipse(0, 0, 8, 8, kCanvasInk, 2, true);
  EXPECT_FALSE(trace.contains("fill circle"));
}

TEST_F(EditableBitmap2Test, SelectRectSpansTheDragFromItsTopLeft) {
  struct Case {
    int x0, y0, x1, y1;
    platform::geom::Rectangle rect;
  };
  // Width and height are plain differences, so the right and bottom ends are exclusive: 5 to 2
  // gives x 2 and width 3. Only the left edge is seen being limited here; the last case runs past
  // the 32-pixel picture and keeps its full 40.
  const Case cases[] = {
      {5, 5, 2, 8, {2, 5, 3, 3}},
      {-3, 4, 2, 6, {0, 4, 2, 2}},   // the left edge limited to 0 before the width is taken
      {-5, 1, -2, 3, {0, 1, 0, 2}},  // wholly left of the picture: no width rather than a negative one
      {0, 0, 40, 40, {0, 0, 40, 40}},
  };
  for (const auto& k : cases) {
    auto c = canvas(32, 32);
    c->selectRect(k.x0, k.y0, k.x1, k.y1);
    ASSERT_TRUE(c->selectedRect.has_value());
    EXPECT_EQ(*c->selectedRect, k.rect) << k.x0 << "," << k.y0 << " to " << k.x1 << "," << k.y1;
    EXPECT_TRUE(c->copyReady);
    // A drag can be copied at once, but hasSelection waits for the release.
    EXPECT_FALSE(c->hasSelection);
  }

  auto c = canvas(32, 32);
  platform::system::TraceCapture trace;
  c->selectRect(5, 5, 2, 8);
  EXPECT_TRUE(trace.contains("*** selectRect from:5,5 to:2,8"));
  const auto& commands = c->selection->get_graphics().get_commands();
  ASSERT_EQ(commands.size(), 2u);
  const auto* style = std::get_if<platform::display::gfx::LineStyle>(&commands[0]);
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->thickness, 0.5);
  EXPECT_EQ(style->color, 0xFFFFFFu);
  const auto* outline = std::get_if<platform::display::gfx::DrawRect>(&commands[1]);
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(outline->x, 2);
  EXPECT_EQ(outline->width, 3);
  // Two equal pixels keep the selection, its outline and its copy state.
  c->copySelection();
  c->selectRect(9, 9, 9, 9);
  EXPECT_EQ(*c->selectedRect, platform::geom::Rectangle(2, 5, 3, 3));
  EXPECT_EQ(c->selection->get_graphics().get_commands().size(), 2u);
  EXPECT_FALSE(c->copyReady);
}

TEST_F(EditableBitmap2Test, SelectionEventsFollowReleasesClearsAndCopies) {
  auto c = canvas(16, 16);
  listen(*c);
  c->selectRect(1, 1, 4, 4);
  c->onMouseUp();
  EXPECT_TRUE(c->hasSelection);
  c->onMouseUp();  // every release while a selection exists
  c->copySelection();
  c->copySelection();  // copied already: nothing
  c->clearSelection();
  // The drag itself dispatches nothing. Two releases give two "select" events, and the second copy
  // is silent because copyReady is already false.
  EXPECT_EQ(events, (std::vector<std::string>{"select", "select", "clipboard", "deselect"}));
  EXPECT_FALSE(c->selectedRect.has_value());
  EXPECT_FALSE(c->hasSelection);
  EXPECT_FALSE(c->copyReady);

  platform::system::TraceCapture trace;
  c->copySelection();
  c->cutSelection();
  EXPECT_TRUE(trace.contains("cannot copy - no selection"));
  EXPECT_TRUE(trace.contains("cannot cut - no selection"));
  EXPECT_EQ(events.size(), 4u);
}

TEST_F(EditableBitmap2Test, CopyReusesAClipboardOfTheSameSize) {
  auto c = canvas(16, 16);
  c->paint(5, 6, kCanvasInk, 1, image(*c));
  platform::system::TraceCapture trace;
  c->selectRect(4, 5, 8, 8);
  c->copySelection();
  EXPECT_TRUE(trace.contains("copy selection to x:4 y:5"));
  // Keeping a pointer lets the test see whether the next copy reuses this bitmap or replaces it.
  const auto first = SpriteTools::clipBoard;
  ASSERT_TRUE(first);
  EXPECT_EQ(first->get_width(), 4);
  EXPECT_EQ(first->get_height(), 3);
  EXPECT_EQ(first->getPixel32(1, 1), kCanvasInk);
  EXPECT_EQ(c->bufferData->getPixel32(5, 6), kCanvasInk);  // shown in the buffer, not merged on release
  // The copied pixels are only displayed in the buffer. A dirty flag here would make the next
  // release blend them onto the picture they came from.
  EXPECT_FALSE(c->bufferDirty);
  EXPECT_EQ(c->pastePoint, platform::geom::Point(4, 5));

  c->selectRect(0, 0, 4, 3);
  c->copySelection();
  EXPECT_EQ(SpriteTools::clipBoard, first);
  EXPECT_EQ(first->getPixel32(1, 1), 0u);
  c->selectRect(0, 0, 5, 3);
  c->copySelection();
  // 5 × 3 doesn't fit the 4 × 3 clipboard, so a new bitmap takes its place and the old one is
  // disposed. A pointer to the clipboard is thus unusable after a copy of another size.
  EXPECT_NE(SpriteTools::clipBoard, first);
  EXPECT_EQ(SpriteTools::clipBoard->get_width(), 5);
  EXPECT_TRUE(first->isDisposed());

  // A second canvas pastes what the first copied.
  auto other = canvas(16, 16);
  c->paint(0, 0, kCanvasInk, 1, image(*c));
  c->selectRect(0, 0, 5, 3);
  c->copySelection();
  other->pasteSelection(2, 2);
  EXPECT_EQ(pixelsOf(*image(*other), kCanvasInk), std::vector<std::string>{"2,2"});
}

TEST_F(EditableBitmap2Test, ReusedClipboardKeepsNothingOfTheLastCopyPastTheEdge) {
  auto c = canvas(8, 8);
  // With snapping off, a size 2 paint at (3, 3) covers 2 … 3, the same square a brush stamp would.
  c->snap = false;
  c->paint(3, 3, kCanvasInk, 2, image(*c));  // (2, 2) … (3, 3): the bottom right of the first copy
  c->selectRect(0, 0, 4, 4);
  c->copySelection();
  const auto clip = SpriteTools::clipBoard;
  EXPECT_EQ(pixelsOf(*clip, kCanvasInk).size(), 4u);
  // The same size again, three quarters past the picture's corner: only what lies inside is copied.
  c->selectRect(6, 6, 10, 10);
  c->copySelection();
  ASSERT_EQ(SpriteTools::clipBoard, clip);
  EXPECT_TRUE(pixelsOf(*clip, kCanvasInk).empty());
  // With the selection gone the paste goes by the last paste point, (6, 6) from the copy, and -4
  // each way leads to (2, 2).
  c->clearSelection();
  c->pasteSelection(-4, -4);  // at (2, 2): stale pixels would land on (4, 4) … (5, 5)
  EXPECT_EQ(pixelsOf(*image(*c), kCanvasInk).size(), 4u);
}

TEST_F(EditableBitmap2Test, PastesLandAtTheSelectionOrWalkFromTheLastPaste) {
  auto c = canvas(8, 8);
  c->paint(2, 2, kCanvasInk, 1, image(*c));
  c->selectRect(2, 2, 3, 3);
  c->copySelection();
  c->clearSelection();
  c->pasteSelection(1, 0);
  EXPECT_EQ(pixelsOf(*image(*c), kCanvasInk), (std::vector<std::string>{"2,2", "3,2"}));
  // No selection is left, so each paste starts where the last one landed: 2 + 1 = 3, then 3 + 1 =
  // 4.
  c->pasteSelection(1, 0);
  EXPECT_EQ(pixelsOf(*image(*c), kCanvasInk), (std::vector<std::string>{"2,2", "3,2", "4,2"}));

  auto d = canvas(8, 8);
  d->paint(2, 2, kCanvasInk, 1, image(*d));
  d->selectRect(2, 2, 3, 3);
  d->copySelection();
  d->pasteSelection(1, 0);
  // Here the selection is still there and both pastes are measured from its corner, so the second
  // lands on (3, 2) again instead of walking on.
  d->pasteSelection(1, 0);
  EXPECT_EQ(pixelsOf(*image(*d), kCanvasInk), (std::vector<std::string>{"2,2", "3,2"}));
  EXPECT_TRUE(d->selectedRect.has_value());
  EXPECT_FALSE(d->copyReady);
}

TEST_F(EditableBitmap2Test, PasteInPlaceBlendsAndAnEmptyClipboardIsTraced) {
  auto c = canvas(4, 4, 0xFF0000FF);
  platform::system::TraceCapture trace;
  c->pasteSelection(1, 1);
  EXPECT_TRUE(trace.contains("Warn: cannot paste with no clipboard."));
  // The paste point moves by the offset even when there was nothing to paste.
  EXPECT_EQ(c->pastePoint, platform::geom::Point(1, 1));

  c->paint(1, 1, 0x80FF0000, 1, image(*c));
  c->selectRect(0, 0, 2, 2);
  c->copySelection();
  c->pasteSelection(0, 0);
  const std::uint32_t twice = image(*c)->getPixel32(1, 1);
  EXPECT_NE(twice, 0x80FF0000u);
  // Alpha 0x80 over 0x80 gives about 0.50 + 0.50 × 0.50 = 0.75, near 0xC0. The opaque blue next to
  // it looks the same after being pasted over itself.
  EXPECT_GT(twice >> 24, 0x80u);  // half over half: more opaque
  EXPECT_EQ(image(*c)->getPixel32(0, 0), 0xFF0000FFu);
}

TEST_F(EditableBitmap2Test, CutLeavesAHoleAndTheCutPixelsInTheBuffer) {
  auto c = canvas(8, 8, kCanvasInk);
  c->selectRect(1, 1, 3, 4);
  // No copy comes first: the cut fills the clipboard and the buffer itself, and only then clears
  // the 2 × 3 area.
  c->cutSelection();
  EXPECT_EQ(pixelsOf(*image(*c), 0), (std::vector<std::string>{"1,1", "2,1", "1,2", "2,2", "1,3", "2,3"}));
  EXPECT_EQ(pixelsOf(*c->bufferData, kCanvasInk).size(), 6u);
  EXPECT_EQ(pixelsOf(*SpriteTools::clipBoard, kCanvasInk).size(), 6u);
  EXPECT_FALSE(c->copyReady);
  c->cutSelection();  // cut already
  EXPECT_EQ(pixelsOf(*image(*c), 0).size(), 6u);
}

TEST_F(EditableBitmap2Test, SelectionsThatCannotBeCopiedLoseNothing) {
  auto c = canvas(8, 8, kCanvasInk);
  c->selectRect(0, 0, 2, 2);
  c->copySelection();
  const auto clip = SpriteTools::clipBoard;
  platform::system::TraceCapture trace;
  c->selectRect(-5, 1, -2, 3);  // no width
  c->cutSelection();
  EXPECT_TRUE(trace.contains("cannot copy - empty selection"));
  // The selection isn't limited to the picture, so it really asks for 10^10 pixels, more than a
  // 32-bit count can hold. The copy is refused and the cut stops before clearing.
  c->selectRect(0, 0, 100000, 100000);
  c->cutSelection();
  EXPECT_TRUE(trace.contains("cannot copy - selection too large"));
  EXPECT_EQ(SpriteTools::clipBoard, clip);
  EXPECT_EQ(clip->get_width(), 2);
  EXPECT_EQ(pixelsOf(*image(*c), kCanvasInk).size(), 64u);  // the cut cleared nothing it could not copy
}

TEST_F(EditableBitmap2Test, IndicateResizeDrawsTileLinesAndTheOutline) {
  namespace gfx = platform::display::gfx;
  auto c = canvas(64, 32);
  c->selectRect(1, 1, 3, 3);
  c->indicateResize(0, 0, 64, 32);
  EXPECT_EQ(*c->resizeRect, platform::geom::Rectangle(0, 0, 64, 32));
  const auto& commands = c->selection->get_graphics().get_commands();
  // The selection's outline has been wiped from the shared drawing. What remains is a style and
  // one line at x 32, then a style and the outline. 64 × 32 is two cells by one, so there is no
  // horizontal line, and none is drawn on the edges.
  ASSERT_EQ(commands.size(), 5u);
  EXPECT_EQ(std::get<gfx::LineStyle>(commands[0]).thickness, 1);
  EXPECT_EQ(std::get<gfx::LineStyle>(commands[0]).color, 0x999999u);
  EXPECT_EQ(std::get<gfx::MoveTo>(commands[1]).x, 32);
  EXPECT_EQ(std::get<gfx::MoveTo>(commands[1]).y, 0);
  EXPECT_EQ(std::get<gfx::LineTo>(commands[2]).x, 32);
  EXPECT_EQ(std::get<gfx::LineTo>(commands[2]).y, 32);
  EXPECT_EQ(std::get<gfx::LineStyle>(commands[3]).thickness, 2);
  EXPECT_EQ(std::get<gfx::LineStyle>(commands[3]).color, 0xFFFFFFu);
  const auto outline = std::get<gfx::DrawRect>(commands[4]);
  EXPECT_EQ(platform::geom::Rectangle(outline.x, outline.y, outline.width, outline.height), *c->resizeRect);
  // The selection's state is left alone.
  EXPECT_TRUE(c->copyReady);
  EXPECT_EQ(*c->selectedRect, platform::geom::Rectangle(1, 1, 2, 2));

  // The indicator's statics are settable and come back to their start values.
  EditableBitmap2::RESIZE_COLOR_RECT = 0x123456;
  EditableBitmap2::RESIZE_SIZE_RECT = 5;
  c->indicateResize(-10, 0, 10, 10);
  const auto& after = c->selection->get_graphics().get_commands();
  // The area is smaller than a 32-pixel cell, so no tile line is drawn and the outline's style
  // moves up to index 1.
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(std::get<gfx::LineStyle>(after[1]).color, 0x123456u);
  EXPECT_EQ(std::get<gfx::LineStyle>(after[1]).thickness, 5);
  // Running the resets also keeps the changed colour and thickness from reaching later tests.
  platform::system::Resets::runAll();
  EXPECT_EQ(EditableBitmap2::RESIZE_COLOR_RECT, 0xFFFFFFu);
  EXPECT_EQ(EditableBitmap2::RESIZE_COLOR_GRID, 0x999999u);
  EXPECT_EQ(EditableBitmap2::RESIZE_SIZE_RECT, 2);
}

TEST_F(EditableBitmap2Test, IndicateResizeWithoutAUsableCellSizeDrawsOnlyTheOutline) {
  namespace gfx = platform::display::gfx;
  auto c = canvas(32, 32);
  platform::system::TraceCapture trace;
  // Stepping by a cell size of 0 would never reach the far edge, so the tile lines are left out
  // and a trace says so.
  RunState::setCellSize(0);
  c->indicateResize(0, 0, 64, 64);
  EXPECT_TRUE(trace.contains("no tile lines"));
  RunState::setCellSize(1);
  // One-pixel cells over this span would mean billions of lines, so only the outline is drawn.
  // Both line styles are still set, which makes three commands.
  c->indicateResize(-2000000000, 0, 2000000000, 64);
  EXPECT_TRUE(trace.contains("outline only"));
  const auto& commands = c->selection->get_graphics().get_commands();
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<gfx::DrawRect>(commands[2]));
}

}  // namespace
