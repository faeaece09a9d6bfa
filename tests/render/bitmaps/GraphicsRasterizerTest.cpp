/*
 * Draws recorded Graphics commands on the CPU and checks the result by reading pixels back. Most
 * tests go through paint(), which rasterizes under a matrix into a transparent picture, so a pixel
 * that reads 0 was not drawn. Antialiasing is off there unless asked for, which lets colours be
 * compared exactly. The last test calls rasterize() instead, which makes its own bitmap and
 * reports where that bitmap lies in device space.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/render/GraphicsRasterizer.hpp"
#include "platform/system/Trace.hpp"

using platform::display::BitmapData;
using platform::display::Graphics;
using platform::display::GradientType;
using platform::geom::Matrix;
using platform::render::GraphicsRasterizer;

namespace {

// The graphics drawn at `m` into a transparent w × h picture.
std::shared_ptr<BitmapData> paint(const Graphics& g, int w, int h, const Matrix& m = {}, bool antialias = false) {
  auto bd = std::make_shared<BitmapData>(w, h, true, 0);
  GraphicsRasterizer::rasterizeInto(*bd, g, m, antialias);
  return bd;
}

// A shift of 24 gives alpha, 16 red, 8 green and 0 blue. The result is signed so that differences
// can be taken in either direction.
int channel(std::uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }

TEST(GraphicsRasterizer, RoundRectCornersFollowTheEllipse) {
  Graphics g;
  g.beginFill(0x336699);
  g.drawRoundRect(0, 0, 40, 30, 20);  // ellipse height defaults to the width: radius 10 both ways
  g.endFill();
  auto bd = paint(g, 50, 40);
  EXPECT_EQ(bd->getPixel32(20, 15), 0xFF336699u);
  EXPECT_EQ(bd->getPixel32(0, 15), 0xFF336699u);   // straight left edge
  EXPECT_EQ(bd->getPixel32(10, 0), 0xFF336699u);   // top edge where the corner arc ends
  // The corner circle has its centre at (10, 10) and radius 10. The middle of this pixel, (1.5,
  // 1.5), is about 12 away from it, so it lies outside the arc; (38, 28) is its mirror image.
  EXPECT_EQ(bd->getPixel32(1, 1), 0u);             // cut corner
  EXPECT_EQ(bd->getPixel32(38, 28), 0u);
  EXPECT_EQ(bd->getPixel32(40, 15), 0u);           // right of the shape

  Graphics flat;
  flat.beginFill(0x336699);
  // With radii 10 and 2 the middle of pixel (1, 1) gives (8.5 / 10)² + (0.5 / 2)² ≈ 0.79, which is
  // below 1 and so inside the ellipse.
  flat.drawRoundRect(0, 0, 40, 30, 20, 4);  // shallow corners reach (1, 1)
  EXPECT_EQ(paint(flat, 50, 40)->getPixel32(1, 1), 0xFF336699u);

  // Drawn at twice the size and moved: the same shape in device pixels.
  auto big = paint(g, 120, 100, Matrix(2, 0, 0, 2, 10, 20));
  // The point (20, 15) of the shape lands at (2 · 20 + 10, 2 · 15 + 20) = (50, 50).
  EXPECT_EQ(big->getPixel32(10 + 40, 20 + 30), 0xFF336699u);
  EXPECT_EQ(big->getPixel32(12, 22), 0u);
  EXPECT_EQ(big->getPixel32(10, 20 + 30), 0xFF336699u);
}

TEST(GraphicsRasterizer, LinearGradientFollowsItsBox) {
  struct Case {
    double rotation;
    int x0, y0, x1, y1;  // a pixel near the start and one near the end of the gradient
  };
  // A quarter turn makes the gradient run downwards, so the second case samples along a column
  // instead of a row.
  for (const Case& c : {Case{0, 0, 5, 99, 5}, Case{M_PI / 2, 5, 0, 5, 99}}) {
    SCOPED_TRACE(c.rotation);
    Matrix box;
    box.createGradientBox(100, 100, c.rotation, 0, 0);
    Graphics g;
    g.beginGradientFill(GradientType::LINEAR, {0xFF0000, 0x0000FF}, {1, 1}, {0, 255}, box);
    g.drawRect(0, 0, 100, 100);
    auto bd = paint(g, 100, 100);
    std::uint32_t start = bd->getPixel32(c.x0, c.y0), end = bd->getPixel32(c.x1, c.y1);
    // The first pixel's middle is half a pixel into a ramp of 100, so red is already about 254;
    // the tolerances allow for this.
    EXPECT_GE(channel(start, 16), 250);
    EXPECT_LE(channel(start, 0), 5);
    EXPECT_LE(channel(end, 16), 5);
    EXPECT_GE(channel(end, 0), 250);
    std::uint32_t mid = c.rotation == 0 ? bd->getPixel32(50, 5) : bd->getPixel32(5, 50);
    EXPECT_NEAR(channel(mid, 16), 127, 4);
    EXPECT_NEAR(channel(mid, 0), 127, 4);
    EXPECT_EQ(channel(mid, 24), 255);
  }

  // Radial: the first colour at the centre, the last one beyond the radius (padded).
  Matrix box;
  // The box puts the centre at (20, 20) with a radius of 20. The middle of pixel (0, 0) is about
  // 27.6 away, well beyond the last colour stop.
  box.createGradientBox(40, 40, 0, 0, 0);
  Graphics r;
  r.beginGradientFill(GradientType::RADIAL, {0xFFFFFF, 0x000000}, {1, 0.5}, {0, 255}, box);
  r.drawRect(0, 0, 40, 40);
  auto bd = paint(r, 40, 40);
  // This pixel's middle is about 0.7 from the centre, which takes white down to roughly 246, hence
  // not exactly 255.
  EXPECT_GE(channel(bd->getPixel32(20, 20), 16), 245);
  EXPECT_NEAR(channel(bd->getPixel32(0, 0), 24), 128, 1);
  EXPECT_EQ(bd->getPixel32(0, 0) & 0xFFFFFF, 0u);
}

TEST(GraphicsRasterizer, HairlineIsOneDevicePixelAtAnyScale) {
  Graphics g;
  g.lineStyle(0, 0x00AA00);
  g.moveTo(10, 2);
  g.lineTo(10, 20);
  for (bool antialias : {false, true}) {
    SCOPED_TRACE(antialias);
    // The line lands at x = 30, on the border between columns 29 and 30. A one-pixel line centred
    // there would half cover both when antialiased; the test demands column 30 at full colour and
    // nothing beside it.
    auto bd = paint(g, 100, 100, Matrix(3, 0, 0, 3, 0, 0), antialias);
    EXPECT_EQ(bd->getPixel32(30, 30), 0xFF00AA00u);
    EXPECT_EQ(bd->getPixel32(29, 30), 0u);
    EXPECT_EQ(bd->getPixel32(31, 30), 0u);
  }
  // A thick line scales with the drawing.
  Graphics thick;
  // Scaled by 2 the line is 8 device pixels wide, from 16 to 24, so columns 16 to 23 are painted
  // and 15 and 24 are not.
  thick.lineStyle(4, 0xFF0000, 1, false, platform::display::LineScaleMode::NORMAL,
                  platform::display::CapsStyle::NONE);
  thick.moveTo(10, 2);
  thick.lineTo(10, 20);
  auto bd = paint(thick, 100, 100, Matrix(2, 0, 0, 2, 0, 0));
  EXPECT_EQ(bd->getPixel32(16, 20), 0xFFFF0000u);  // 20 ± 4
  EXPECT_EQ(bd->getPixel32(23, 20), 0xFFFF0000u);
  EXPECT_EQ(bd->getPixel32(15, 20), 0u);
  EXPECT_EQ(bd->getPixel32(24, 20), 0u);
}

// Pixels read back as ids: a wide, scaled-down curved stroke drawn without antialiasing keeps its
// exact colour everywhere, directly and through BitmapData.draw without smoothing.
TEST(GraphicsRasterizer, UnsmoothedStrokeKeepsItsExactColour) {
  const std::uint32_t id = 0x0ABCDE;
  auto shape = std::make_shared<platform::display::Shape>();
  Graphics& g = shape->get_graphics();
  g.lineStyle(18, id, 1, true);
  g.moveTo(14, 20);
  g.curveTo(150, 10, 200, 120);
  g.lineTo(300, 140);

  auto check = [&](const BitmapData& bd, std::uint32_t background) {
    int painted = 0;
    std::set<std::uint32_t> others;
    for (std::uint32_t p : bd.pixels()) {
      if (p == (0xFF000000u | id)) ++painted;
      else if (p != background) others.insert(p);
    }
    // Without this an empty picture would pass, as it has no other colours either.
    EXPECT_GT(painted, 100);
    // The message is evaluated only when the check fails, so begin() is dereferenced only when the
    // set has an element.
    EXPECT_TRUE(others.empty()) << others.size() << " other colours, e.g. " << std::hex << *others.begin();
  };
  auto direct = paint(g, 80, 40, Matrix(0.2, 0, 0, 0.2, 0, 0), false);
  check(*direct, 0);

  // An opaque, strongly different background makes any blending at the edges show up as a third
  // colour.
  auto map = std::make_shared<BitmapData>(80, 40, true, 0xFF00FF00);
  map->draw(shape, Matrix(0.2, 0, 0, 0.2, 0, 0), std::nullopt, platform::display::BlendMode::NORMAL, std::nullopt,
            false);
  check(*map, 0xFF00FF00);

  // Smoothed, the same stroke gets blended edges.
  auto smooth = paint(g, 80, 40, Matrix(0.2, 0, 0, 0.2, 0, 0), true);
  // More than two colours means at least one besides the background and the stroke, so the
  // exactness above does depend on antialiasing being off.
  std::set<std::uint32_t> colours(smooth->pixels().begin(), smooth->pixels().end());
  EXPECT_GT(colours.size(), 2u);
}

TEST(GraphicsRasterizer, TrianglesRepeatTheirTextureBeyondOne) {
  auto tex = std::make_shared<BitmapData>(2, 1, true, 0);
  tex->setPixel32(0, 0, 0xFFFF0000);
  tex->setPixel32(1, 0, 0xFF0000FF);
  const std::vector<double> vertices{0, 0, 8, 0, 0, 4, 8, 4};
  // The two triangles share the diagonal from (8, 0) to (0, 4).
  const std::vector<int> indices{0, 1, 2, 1, 3, 2};
  const std::vector<double> uvs{0, 0, 2, 0, 0, 1, 2, 1};  // u runs to 2: the picture twice across

  const std::uint32_t R = 0xFFFF0000, B = 0xFF0000FF;
  struct Case {
    bool repeat;
    std::uint32_t row[8];
  };
  // Eight pixels span u 0 to 2, so each texel is two pixels wide. Repeating gives red, blue, red,
  // blue; otherwise the last texel, blue, carries on past u = 1.
  for (const Case& c : {Case{true, {R, R, B, B, R, R, B, B}}, Case{false, {R, R, B, B, B, B, B, B}}}) {
    SCOPED_TRACE(c.repeat);
    Graphics g;
    g.beginBitmapFill(tex, std::nullopt, c.repeat, false);
    g.drawTriangles(vertices, indices, uvs);
    g.endFill();
    // Antialiasing is on so that a seam would show: the shared diagonal crosses each sampled row,
    // and the pixels on it must still have the exact texture colour.
    auto bd = paint(g, 10, 6, {}, true);
    for (int y : {0, 2, 3})
      for (int x = 0; x < 8; ++x) EXPECT_EQ(bd->getPixel32(x, y), c.row[x]) << x << "," << y;
    EXPECT_EQ(bd->getPixel32(8, 2), 0u);
  }
}

TEST(GraphicsRasterizer, FillsAreEvenOddClosedAndUnderTheirStrokes) {
  Graphics g;
  g.beginFill(0xFF0000);
  g.drawRect(0, 0, 20, 20);
  g.drawRect(5, 5, 10, 10);  // same fill: a hole
  g.moveTo(30, 0);           // an open outline, closed by the fill
  g.lineTo(40, 0);
  g.lineTo(40, 10);
  g.endFill();
  // The line style is set after the first fill has ended, so only the green rectangle gets a
  // stroke.
  g.lineStyle(2, 0x0000FF, 1, false, platform::display::LineScaleMode::NORMAL, platform::display::CapsStyle::NONE,
              platform::display::JointStyle::MITER);
  g.beginFill(0x00FF00);
  g.drawRect(50, 0, 10, 10);
  g.endFill();
  auto bd = paint(g, 64, 24);
  EXPECT_EQ(bd->getPixel32(2, 2), 0xFFFF0000u);
  EXPECT_EQ(bd->getPixel32(10, 10), 0u);
  EXPECT_EQ(bd->getPixel32(38, 2), 0xFFFF0000u);  // inside the closing diagonal
  // The closing line runs from (40, 10) back to (30, 0), that is y = x - 30. At x = 32.5 it is at
  // 2.5, so y = 8.5 is outside; at x = 38.5 it is at 8.5, so y = 2.5 is inside.
  EXPECT_EQ(bd->getPixel32(32, 8), 0u);
  EXPECT_EQ(bd->getPixel32(55, 5), 0xFF00FF00u);
  // The stroke is 2 wide and centred on x = 50, so it covers columns 49 and 50. Column 50 belongs
  // to the fill too and shows which of them is drawn last.
  EXPECT_EQ(bd->getPixel32(50, 5), 0xFF0000FFu);  // the stroke lies over the fill's edge
  EXPECT_EQ(bd->getPixel32(49, 5), 0xFF0000FFu);
}

TEST(GraphicsRasterizer, BitmapFillUsesItsMatrixAndRepeats) {
  auto checker = std::make_shared<BitmapData>(2, 2, true, 0xFFFFFFFF);
  checker->setPixel32(1, 0, 0xFF000000);
  checker->setPixel32(0, 1, 0xFF000000);
  Graphics g;
  // Each texel becomes 2 × 2 pixels and a tile 4 × 4. Pixel (6, 7) falls in texel (3, 3), which
  // wraps to (1, 1), white.
  g.beginBitmapFill(checker, Matrix(2, 0, 0, 2, 0, 0));
  g.drawRect(0, 0, 8, 8);
  auto bd = paint(g, 8, 8);
  EXPECT_EQ(bd->getPixel32(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(bd->getPixel32(2, 0), 0xFF000000u);
  EXPECT_EQ(bd->getPixel32(5, 1), 0xFFFFFFFFu);  // second tile
  EXPECT_EQ(bd->getPixel32(6, 7), 0xFFFFFFFFu);
}

TEST(GraphicsRasterizer, ResultCoversTheDeviceBoundsAndHonoursTheClip) {
  Graphics g;
  g.beginFill(0x123456);
  g.drawRect(10, 20, 30, 5);
  // The rectangle lands at x 110 to 140 and y -30 to -25. The offsets give the device position of
  // the bitmap's own (0, 0), so they are subtracted before reading a pixel. The bounds are tested
  // as inequalities because the bitmap may be larger than the shape.
  auto r = GraphicsRasterizer::rasterize(g, Matrix(1, 0, 0, 1, 100, -50));
  ASSERT_TRUE(r.bitmap);
  EXPECT_LE(r.offsetX, 110);
  EXPECT_LE(r.offsetY, -30);
  EXPECT_GE(r.offsetX + r.bitmap->get_width(), 140);
  EXPECT_EQ(r.bitmap->getPixel32(110 - r.offsetX, -30 - r.offsetY), 0xFF123456u);

  platform::render::RasterizeOptions clipped;
  clipped.clip = platform::geom::Rectangle(0, 0, 120, 100);
  auto c = GraphicsRasterizer::rasterize(g, Matrix(1, 0, 0, 1, 100, 50), clipped);
  ASSERT_TRUE(c.bitmap);
  EXPECT_LE(c.offsetX + c.bitmap->get_width(), 120);

  clipped.clip = platform::geom::Rectangle(0, 0, 50, 50);  // wholly outside
  EXPECT_FALSE(GraphicsRasterizer::rasterize(g, Matrix(1, 0, 0, 1, 100, 50), clipped).bitmap);
  // A drawing without commands gives a null bitmap, just like one wholly outside the clip, so
  // callers have to test for it.
  EXPECT_FALSE(GraphicsRasterizer::rasterize(Graphics(), Matrix()).bitmap);

  // Bad numbers are skipped, not drawn or crashed on; a drawing too large for one picture is refused.
  Graphics bad;
  bad.beginFill(0xFF0000);
  bad.moveTo(0, 0);
  bad.lineTo(NAN, 5);
  bad.lineTo(10, 10);
  bad.drawCircle(5, 5, INFINITY);
  bad.lineTo(0, 10);
  // What remains is the triangle (0, 0), (10, 10), (0, 10); pixel (3, 7) lies inside it, below the
  // diagonal.
  auto drawn = GraphicsRasterizer::rasterize(bad, Matrix());
  ASSERT_TRUE(drawn.bitmap);
  EXPECT_EQ(drawn.bitmap->getPixel32(3 - drawn.offsetX, 7 - drawn.offsetY), 0xFFFF0000u);
  // This number is huge but finite, so it is not skipped like NAN and stretches the bounds
  // instead. The refusal is a null bitmap together with a trace message.
  bad.lineTo(1e300, 1e300);
  platform::system::TraceCapture cap;
  EXPECT_FALSE(GraphicsRasterizer::rasterize(bad, Matrix()).bitmap);
  EXPECT_TRUE(cap.contains("too large"));
}

}  // namespace
