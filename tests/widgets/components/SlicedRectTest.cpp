// Sliced rectangles: a face of any size from the nine tiles of a slice set.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tile.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/NineSlice.hpp"
#include "widgets/components/SlicedRect.hpp"

namespace {

using com::corvix::components::CornerStyle;
using com::corvix::components::NineSlice;
using com::corvix::components::SlicedRect;
using platform::display::Tile;
using platform::system::TraceCapture;

// One expected row: a tile of the rectangle and where the layout should put it. The name serves
// only to label a failure.
struct Placed {
  const char* name;
  // A pointer to member, so a row can name a tile before it is known which rectangle it will be
  // read from.
  std::shared_ptr<Tile> SlicedRect::*tile;
  double x, y, scaleX, scaleY;
};

// Checks just the tiles listed, so a test may name only the ones that matter to it. Each listed
// tile must be non-null, since it is dereferenced unchecked.
void expectPlaced(const SlicedRect& r, std::initializer_list<Placed> rows) {
  for (const Placed& p : rows) {
    SCOPED_TRACE(p.name);
    const Tile& t = *(r.*p.tile);
    EXPECT_DOUBLE_EQ(t.get_x(), p.x);
    EXPECT_DOUBLE_EQ(t.get_y(), p.y);
    EXPECT_DOUBLE_EQ(t.get_scaleX(), p.scaleX);
    EXPECT_DOUBLE_EQ(t.get_scaleY(), p.scaleY);
  }
}

// The 100 by 100 size is recorded at construction, but the tiles are not laid out for it: all nine
// stay at (0, 0) until a resize.
TEST(SlicedRectTest, NewRectStacksTheNinePiecesInOrderInA100Square) {
  auto slices = std::make_shared<NineSlice>(0x444444, 8, 8);
  SlicedRect r(slices);
  EXPECT_EQ(r.width, 100);
  EXPECT_EQ(r.height, 100);
  EXPECT_EQ(r.tilemap->clipWidth(), 100);
  EXPECT_EQ(r.tilemap->get_tileset(), slices->tileset);
  const std::shared_ptr<Tile> order[] = {r.tileTL, r.tileTC, r.tileTR, r.tileCL, r.tileCC,
                                         r.tileCR, r.tileBL, r.tileBC, r.tileBR};
  // An assertion that stops the test, because the loop below indexes all nine tiles.
  ASSERT_EQ(r.tilemap->get_numTiles(), 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(r.tilemap->getTileAt(i), order[i]);  // later tiles draw over earlier ones
    EXPECT_EQ(order[i]->get_id(), i);
    EXPECT_EQ(order[i]->get_x(), 0);
    EXPECT_EQ(order[i]->get_y(), 0);
  }
}

// With 8-pixel pieces the middle takes what two borders leave: (100 - 16) / 8 = 10.5 across and
// (40 - 16) / 8 = 3 down. The right column starts at 100 - 8 = 92 and the bottom row at 40 - 8 =
// 32.
TEST(SlicedRectTest, ResizeTruncatesThenStretchesTheMiddleRowAndColumn) {
  SlicedRect r(std::make_shared<NineSlice>(0x444444, 8, 8));
  r.resize(100.9, 40);
  EXPECT_EQ(r.width, 100);
  EXPECT_EQ(r.height, 40);
  EXPECT_EQ(r.tilemap->clipWidth(), 100);
  EXPECT_EQ(r.tilemap->clipHeight(), 40);
  expectPlaced(r, {{"TL", &SlicedRect::tileTL, 0, 0, 1, 1},
                   {"TC", &SlicedRect::tileTC, 8, 0, 10.5, 1},
                   {"TR", &SlicedRect::tileTR, 92, 0, 1, 1},
                   {"CL", &SlicedRect::tileCL, 0, 8, 1, 3},
                   {"CC", &SlicedRect::tileCC, 8, 8, 10.5, 3},
                   {"CR", &SlicedRect::tileCR, 92, 8, 1, 3},
                   {"BL", &SlicedRect::tileBL, 0, 32, 1, 1},
                   {"BC", &SlicedRect::tileBC, 8, 32, 10.5, 1},
                   {"BR", &SlicedRect::tileBR, 92, 32, 1, 1}});

  // Two pieces wide: only the corners show. Narrower: the corners overlap, right and bottom on top.
  r.resize(16, 16);
  expectPlaced(r, {{"CC", &SlicedRect::tileCC, 8, 8, 0, 0}, {"BR", &SlicedRect::tileBR, 8, 8, 1, 1}});
  // The height truncates to 4, so the middle scales go negative, (12 - 16) / 8 = -0.5 and (4 - 16)
  // / 8 = -1.5, and the bottom row starts at 4 - 8 = -4. Such sizes are accepted, not traced as
  // bad.
  r.resize(12, 4.99);
  expectPlaced(r, {{"TC", &SlicedRect::tileTC, 8, 0, -0.5, 1},
                   {"TR", &SlicedRect::tileTR, 4, 0, 1, 1},
                   {"CC", &SlicedRect::tileCC, 8, 8, -0.5, -1.5},
                   {"BR", &SlicedRect::tileBR, 4, -4, 1, 1}});
}

TEST(SlicedRectTest, BadSizesAreTracedAndIgnored) {
  SlicedRect r(std::make_shared<NineSlice>(0x444444, 8, 8));
  r.resize(50, 30);
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  // The -0.5 would truncate to 0, so the sign has to be tested before truncation. 1e12 is finite
  // but too large for a 32-bit int.
  const std::pair<double, double> sizes[] = {{nan, 10}, {10, nan}, {-1, 10}, {10, -0.5}, {inf, 10}, {1e12, 10}};
  for (auto [w, h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    // A fresh capture for each size, so a message from an earlier one cannot satisfy the check.
    TraceCapture cap;
    r.resize(w, h);
    EXPECT_TRUE(cap.contains("SlicedRect: size"));
    EXPECT_EQ(r.width, 50);
    EXPECT_EQ(r.height, 30);
    EXPECT_EQ(r.tilemap->clipWidth(), 50);
    // Still 50 - 8: the tiles keep the last good layout as well as the recorded size.
    EXPECT_DOUBLE_EQ(r.tileBR->get_x(), 42);
  }
}

TEST(SlicedRectTest, CornersSwapBetweenCornerAndCentrePieces) {
  auto slices = std::make_shared<NineSlice>(0x444444, 8, 8);
  SlicedRect a(slices), b(slices);
  // A square corner is the centre piece shown in the corner's place, so only tile ids change.
  a.makeSquare();
  for (const auto& t : {a.tileTL, a.tileTR, a.tileBL, a.tileBR}) EXPECT_EQ(t->get_id(), slices->rectCC);

  b.corners.topLeft = CornerStyle::Square;
  EXPECT_EQ(b.tileTL->get_id(), slices->rectTL);  // no effect until the corners are configured
  // The copy also applies the styles: a takes the square top left from b, and its other three
  // corners go back from square to their own pieces.
  a.copyConfig(b);
  EXPECT_EQ(a.tileTL->get_id(), slices->rectCC);
  EXPECT_EQ(a.tileTR->get_id(), slices->rectTR);
  EXPECT_EQ(a.tileBL->get_id(), slices->rectBL);
  EXPECT_EQ(a.tileBR->get_id(), slices->rectBR);
}

TEST(SlicedRectTest, NewSliceSetKeepsIdsAndLaysOutAtItsSize) {
  SlicedRect r(std::make_shared<NineSlice>(0x444444, 8, 8));
  r.makeSquare();
  r.resize(60, 40);
  auto bigger = std::make_shared<NineSlice>(0x888888, 10, 4);
  // No resize follows, so the setter itself must lay out again. At 60 by 40 with 10-pixel pieces
  // the centre scales by (60 - 20) / 10 = 4 and (40 - 20) / 10 = 2.
  r.set_slices(bigger);
  EXPECT_EQ(r.get_slices(), bigger);
  EXPECT_EQ(r.tileTL->get_id(), bigger->rectCC);  // still square
  for (const auto& t : {r.tileTL, r.tileCC, r.tileBR}) EXPECT_EQ(t->get_tileset(), bigger->tileset);
  expectPlaced(r, {{"CC", &SlicedRect::tileCC, 10, 10, 4, 2}, {"BR", &SlicedRect::tileBR, 50, 30, 1, 1}});

  // Starts before the construction below, which is where the missing set is traced.
  TraceCapture cap;
  SlicedRect none(nullptr);
  EXPECT_TRUE(cap.contains("no slice set"));
  none.resize(30, 30);  // nothing to draw, nothing to crash on
  none.makeSquare();
  EXPECT_EQ(none.width, 30);
}

// Drawn by the GPU: the corners rounded, the stretched pieces solid with no seams between them, and a
// resize that only moves tiles: the slice picture is not redrawn.
TEST(SlicedRectRender, StretchedFaceHasRoundCornersAndNoSeams) {
  auto* renderer = platform::render::Renderer::current();
  ASSERT_NE(renderer, nullptr) << "no headless OpenGL on this machine";
  auto slices = std::make_shared<NineSlice>(0xFF0000, 8, 16);
  SlicedRect r(slices);
  auto holder = std::make_shared<platform::display::Sprite>();
  r.addChildren(*holder);
  r.resize(40, 20);
  // This first render gets the slice picture rasterized and uploaded, so that the counts read
  // after the second one show what the resize alone costs.
  auto first = renderer->renderToNewBitmap(*holder, 64, 32, 0xFF000000);
  const auto version = slices->tileset->get_bitmapData()->get_version();

  // 61 by 30 gives fractional stretches, 45 / 8 = 5.625 and 14 / 8 = 1.75, the case where gaps
  // between pieces would be likeliest to show.
  r.resize(61, 30);
  r.move(1, 1);
  auto bd = renderer->renderToNewBitmap(*holder, 64, 32, 0xFF000000);
  ASSERT_TRUE(bd && first);
  EXPECT_EQ(slices->tileset->get_bitmapData()->get_version(), version);
  // The statistics describe the latest render, so they must be read before another one is made.
  EXPECT_EQ(renderer->lastStats().textureUploads, 0);
  EXPECT_EQ(renderer->lastStats().graphicsRasterized, 0);

  // The face covers (1, 1) … (61, 30): each corner pixel shows the background.
  for (auto [x, y] : {std::pair{1, 1}, {61, 1}, {1, 30}, {61, 30}})
    EXPECT_EQ(bd->getPixel32(x, y), 0xFF000000u) << x << "," << y;
  // The columns just outside the face, at mid height where no corner rounding could hide an extra
  // pixel.
  EXPECT_EQ(bd->getPixel32(0, 15), 0xFF000000u);
  EXPECT_EQ(bd->getPixel32(62, 15), 0xFF000000u);
  // Across the middle row and down the middle column, through every piece border: solid red.
  for (int x = 1; x <= 61; ++x) ASSERT_EQ(bd->getPixel32(x, 15), 0xFFFF0000u) << "x " << x;
  // Column 31 is the middle of 1 to 61. The piece borders it crosses lie at y = 1 + 8 = 9 and y =
  // 1 + 22 = 23.
  for (int y = 1; y <= 30; ++y) ASSERT_EQ(bd->getPixel32(31, y), 0xFFFF0000u) << "y " << y;
}

}  // namespace
