// Slice sets: the nine pieces of a face in one tileset.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/display/BitmapData.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/NineSlice.hpp"

namespace {

using com::corvix::components::NineSlice;
using com::corvix::components::NineSlicedBitmap;
using platform::display::BitmapData;
using platform::geom::Rectangle;
using platform::system::TraceCapture;

// The nine ids in order top-left … bottom-right, and the rectangle each names.
void expectPieces(const NineSlice& s, double x0, double y0) {
  const auto ids = s.pieceIds();
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE("piece " + std::to_string(i));
    EXPECT_EQ(ids[i], i);
    const auto rect = s.tileset->getRect(ids[i]);
    ASSERT_TRUE(rect);
    EXPECT_EQ(*rect, (Rectangle{x0 + (i % 3) * s.size, y0 + (i / 3) * s.size, double(s.size), double(s.size)}));
  }
  EXPECT_EQ(s.tileset->get_numRects(), 9);
}

TEST(NineSliceTest, DrawsOneRoundedFaceCutIntoNinePieces) {
  TraceCapture cap;
  NineSlice s(0x282A36, 10, 10);
  EXPECT_TRUE(cap.contains("9slice tiles created:2632246"));
  EXPECT_EQ(s.size, 10);
  EXPECT_EQ(s.radius, 10);
  const auto& bd = *s.tileset->get_bitmapData();
  EXPECT_EQ(bd.get_width(), 30);
  EXPECT_EQ(bd.get_height(), 30);
  expectPieces(s, 0, 0);
  // Rounded outside corners, a solid centre and solid straight edges.
  for (auto [x, y] : {std::pair{0, 0}, {29, 0}, {0, 29}, {29, 29}}) EXPECT_EQ(bd.getPixel32(x, y) >> 24, 0u) << x << "," << y;
  for (auto [x, y] : {std::pair{15, 15}, {15, 0}, {0, 15}, {29, 15}, {15, 29}, {5, 5}})
    EXPECT_EQ(bd.getPixel32(x, y), 0xFF282A36u) << x << "," << y;
}

TEST(NineSliceTest, SquareFaceFillsEveryPiece) {
  NineSlice s(0x00FF00, 4);
  const auto& bd = *s.tileset->get_bitmapData();
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(bd.getPixel32(x, y), 0xFF00FF00u) << x << "," << y;
}

TEST(NineSliceTest, SetsOfOneFaceShareItsPictureButNotTheirTileset) {
  NineSlice a(0x336699, 8, 8), b(0x336699, 8, 8);
  EXPECT_EQ(a.tileset->get_bitmapData(), b.tileset->get_bitmapData());
  ASSERT_NE(a.tileset, b.tileset);
  a.tileset->addRect({0, 0, 2, 2});  // an owner's own rectangle stays on its set
  EXPECT_EQ(b.tileset->get_numRects(), 9);
  // Another colour, size or radius is a face of its own, drawn as such.
  NineSlice colour(0x996633, 8, 8), size(0x336699, 9, 8), square(0x336699, 8, 0);
  for (const NineSlice* other : {&colour, &size, &square}) {
    EXPECT_NE(other->tileset->get_bitmapData(), a.tileset->get_bitmapData());
    const auto& bd = *other->tileset->get_bitmapData();
    EXPECT_EQ(bd.getPixel32(bd.get_width() / 2, bd.get_height() / 2), 0xFF000000u | std::uint32_t(other->color));
    EXPECT_EQ(bd.getPixel32(0, 0) >> 24, other->radius > 0 ? 0u : 0xFFu);
  }
}

TEST(NineSliceTest, RefusedSizesGiveAnEmptySetWithTheSameIds) {
  const double sizes[] = {0, -3, 0.5, std::nan(""), std::numeric_limits<double>::infinity(), NineSlice::kMaxSize + 1,
                          1e12};
  for (double size : sizes) {
    SCOPED_TRACE(size);
    TraceCapture cap;
    NineSlice s(0xFFFFFF, size, 4);
    EXPECT_TRUE(cap.contains("refused slice size"));
    EXPECT_FALSE(cap.contains("9slice tiles created"));
    EXPECT_TRUE(s.isEmpty());
    ASSERT_TRUE(s.tileset);
    EXPECT_EQ(s.pieceIds()[8], 8);
    EXPECT_EQ(s.tileset->getRect(4)->width, 0);
  }
  // Bad radii are no rounding, not a refusal.
  NineSlice square(0xFFFFFF, 4, std::nan(""));
  EXPECT_EQ(square.radius, 0);
  EXPECT_FALSE(square.isEmpty());
}

TEST(NineSliceTest, BitmapSetCutsFromTheGivenBitmapAtItsOffset) {
  auto art = std::make_shared<BitmapData>(128, 64, true, 0xFF123456);
  TraceCapture cap;
  NineSlicedBitmap s(art, 16, 100);
  EXPECT_EQ(s.tileset->get_bitmapData(), art);  // not copied
  EXPECT_EQ(s.color, 0);
  EXPECT_EQ(s.radius, 0);
  expectPieces(s, 100, 0);  // the right column reaches past the bitmap; drawing cuts it
  EXPECT_TRUE(cap.contains("9slice tiles created:0"));

  TraceCapture none;
  NineSlicedBitmap missing(nullptr, 16);
  EXPECT_TRUE(none.contains("no bitmap"));
  EXPECT_TRUE(missing.isEmpty());
  NineSlicedBitmap zero(art, 0);
  EXPECT_TRUE(none.contains("NineSlicedBitmap: refused slice size 0"));
}

}  // namespace
