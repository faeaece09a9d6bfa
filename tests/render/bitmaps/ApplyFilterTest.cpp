/*
 * Checks BitmapData::applyFilter along two paths: the colour matrix, tested without a render
 * fixture, and a blur, drawn by the renderer. The first is held to exact pixel values, in place
 * and between two pictures; the second to a range at an edge. The blur needs a bitmap drawer
 * installed first and the previous one put back afterwards.
 */
#include <gtest/gtest.h>

#include "platform/display/BitmapData.hpp"
#include "platform/display/BlurFilter.hpp"
#include "platform/display/ColorMatrixFilter.hpp"
#include "platform/system/Trace.hpp"
#include "render/RenderTestSupport.hpp"

using platform::display::BitmapData;
using platform::display::BlurFilter;
using platform::display::ColorMatrixFilter;
using platform::geom::Point;
using platform::geom::Rectangle;

namespace {

// The sprite editor's colouring: each channel multiplied by the colour's, no offsets.
TEST(ApplyFilter, ColourMatrixMultipliesChannelsInPlace) {
  auto bd = std::make_shared<BitmapData>(4, 4, true, 0);
  bd->fillRect(Rectangle(0, 0, 2, 4), 0xFFFFFFFF);
  bd->setPixel32(2, 0, 0x80FFFFFF);
  // Each row of five makes one output channel from red, green, blue, alpha and an offset. White
  // keeps red at 255, gets green 127.5 rounded up to 0x80, and loses its blue.
  auto tint = std::make_shared<ColorMatrixFilter>(
      std::vector<double>{1, 0, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0});
  bd->applyFilter(bd, bd->get_rect(), Point(0, 0), tint);
  EXPECT_EQ(bd->getPixel32(0, 0), 0xFFFF8000u);
  EXPECT_EQ(bd->getPixel32(2, 0), 0x80FF8000u);
  EXPECT_EQ(bd->getPixel32(3, 3), 0u);  // transparent stays transparent

  // Offsets and clamping; a short matrix is padded with zeros.
  ColorMatrixFilter bright({2, 0, 0, 0, 10});
  // Red is 2 × 0x90 + 10 = 298, clamped to 255. The padded rows are zeros, so alpha drops to 0
  // too.
  EXPECT_EQ(bright.apply(0xFF90FFFF), 0x00FF0000u);
  EXPECT_EQ(ColorMatrixFilter().apply(0x12345678), 0x12345678u);
}

TEST(ApplyFilter, CopiesBetweenPicturesAtTheDestination) {
  auto src = std::make_shared<BitmapData>(2, 2, true, 0xFF0000FF);
  auto dst = std::make_shared<BitmapData>(4, 4, true, 0xFF00FF00);
  dst->applyFilter(src, src->get_rect(), Point(2, 2), std::make_shared<ColorMatrixFilter>());
  EXPECT_EQ(dst->getPixel32(3, 3), 0xFF0000FFu);
  EXPECT_EQ(dst->getPixel32(1, 1), 0xFF00FF00u);
}

class ApplyFilterRendered : public rendertest::RenderTest {};

// Filters other than the colour matrix run on the renderer and replace the destination area.
TEST_F(ApplyFilterRendered, BlurSpreadsAnEdgeThroughTheRenderer) {
  auto restore = platform::render::Renderer::installBitmapDrawer();
  auto src = std::make_shared<BitmapData>(20, 20, true, 0);
  src->fillRect(Rectangle(0, 0, 10, 20), 0xFF000000);
  auto dst = std::make_shared<BitmapData>(20, 20, true, 0xFFFF0000);
  dst->applyFilter(src, src->get_rect(), Point(0, 0), std::make_shared<BlurFilter>(8, 8, 1));
  BitmapData::setDisplayObjectDrawer(std::move(restore));
  // Column 10 is the first transparent one beside the black half, so a partial alpha here can only
  // come from the blur.
  const std::uint32_t edge = dst->getPixel32(10, 10) >> 24;
  EXPECT_GT(edge, 0x10u);
  EXPECT_LT(edge, 0xF0u);
  EXPECT_EQ(dst->getPixel32(19, 10) >> 16 & 0xFF, 0u) << "the red destination was replaced, not blended over";

  platform::system::TraceCapture cap;
  dst->applyFilter(src, src->get_rect(), Point(0, 0), nullptr);
  EXPECT_TRUE(cap.contains("applyFilter"));
}

}  // namespace
