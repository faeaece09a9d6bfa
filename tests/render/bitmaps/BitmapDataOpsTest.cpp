#include <gtest/gtest.h>

#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/system/Trace.hpp"

using platform::display::Bitmap;
using platform::display::BitmapData;
using platform::display::BitmapDataPtr;
using platform::display::BlendMode;
using platform::geom::ColorTransform;
using platform::geom::Matrix;
using platform::geom::Point;
using platform::geom::Rectangle;
using platform::system::TraceCapture;

namespace {

BitmapDataPtr make(int w, int h, std::uint32_t fill = 0, bool transparent = true) {
  return std::make_shared<BitmapData>(w, h, transparent, fill);
}

TEST(BitmapDataOps, CopyPixelsReplacesOrMergesAndClips) {
  auto src = make(4, 4, 0x80FF0000);
  src->setPixel32(3, 3, 0xFF00FF00);

  // Without merging the alpha is copied too.
  auto dst = make(4, 4, 0xFF0000FF);
  dst->copyPixels(src, Rectangle(0, 0, 2, 2), Point(1, 1));
  EXPECT_EQ(dst->getPixel32(1, 1), 0x80FF0000u);
  EXPECT_EQ(dst->getPixel32(0, 0), 0xFF0000FFu);
  EXPECT_EQ(dst->getPixel32(3, 3), 0xFF0000FFu);

  // With merging: source-over (half red over opaque blue).
  auto merged = make(4, 4, 0xFF0000FF);
  merged->copyPixels(src, Rectangle(0, 0, 4, 4), Point(0, 0), nullptr, Point(), true);
  std::uint32_t p = merged->getPixel32(0, 0);
  EXPECT_EQ(p >> 24, 0xFFu);
  EXPECT_NEAR(int((p >> 16) & 0xFF), 128, 1);
  EXPECT_NEAR(int(p & 0xFF), 127, 1);
  EXPECT_EQ(merged->getPixel32(3, 3), 0xFF00FF00u);

  // An opaque target stays opaque.
  auto opaque = make(2, 2, 0xFF000000, false);
  opaque->copyPixels(src, Rectangle(0, 0, 2, 2), Point(0, 0));
  EXPECT_EQ(opaque->getPixel32(0, 0), 0xFFFF0000u);

  // A source rectangle reaching outside the source, and a destination partly outside.
  auto clipped = make(4, 4, 0);
  clipped->copyPixels(src, Rectangle(2, 2, 10, 10), Point(-1, 0));
  EXPECT_EQ(clipped->getPixel32(0, 1), 0xFF00FF00u);  // source (3, 3) lands at (-1 + 1, 0 + 1)
  EXPECT_EQ(clipped->getPixel32(1, 1), 0u);

  // An alpha bitmap scales the source alpha from alphaPoint on.
  auto mask = make(2, 1, 0);
  mask->setPixel32(1, 0, 0xFF000000);
  auto masked = make(2, 1, 0);
  auto solid = make(2, 1, 0xFFFFFFFF);
  masked->copyPixels(solid, Rectangle(0, 0, 2, 1), Point(0, 0), mask, Point(0, 0));
  EXPECT_EQ(masked->getPixel32(0, 0), 0u);
  EXPECT_EQ(masked->getPixel32(1, 0), 0xFFFFFFFFu);

  // Onto itself, overlapping: reads the pixels as they were.
  auto self = make(4, 1, 0);
  for (int x = 0; x < 4; ++x) self->setPixel32(x, 0, 0xFF000000u | std::uint32_t(x + 1));
  self->copyPixels(self, Rectangle(0, 0, 3, 1), Point(1, 0));
  EXPECT_EQ(self->getPixel32(1, 0), 0xFF000001u);
  EXPECT_EQ(self->getPixel32(3, 0), 0xFF000003u);

  TraceCapture cap;
  dst->copyPixels(nullptr, Rectangle(0, 0, 1, 1), Point());
  EXPECT_TRUE(cap.contains("copyPixels: no source"));
}

TEST(BitmapDataOps, GetColorBoundsRect) {
  auto bd = make(10, 8, 0);
  bd->setPixel32(2, 3, 0xFF112233);
  bd->setPixel32(6, 5, 0x40112299);
  EXPECT_EQ(bd->getColorBoundsRect(0xFFFFFFFF, 0, false), Rectangle(2, 3, 5, 3));
  EXPECT_EQ(bd->getColorBoundsRect(0xFFFFFFFF, 0xFF112233, true), Rectangle(2, 3, 1, 1));
  EXPECT_EQ(bd->getColorBoundsRect(0x00FFFF00, 0x00112200, true), Rectangle(2, 3, 5, 3));  // masked
  EXPECT_EQ(bd->getColorBoundsRect(0xFF000000, 0xFF000000, true), Rectangle(2, 3, 1, 1));
  EXPECT_EQ(make(3, 3, 0)->getColorBoundsRect(0xFFFFFFFF, 0, false), Rectangle());
  EXPECT_EQ(make(3, 3, 0)->getColorBoundsRect(0xFFFFFFFF, 0, true), Rectangle(0, 0, 3, 3));
}

TEST(BitmapDataOps, FloodFillIsFourConnectedWithExactMatch) {
  // . = 0, # = wall, ~ = a colour one bit away from 0
  const char* rows[] = {
      "..#.",
      ".#..",
      "..~.",
      "....",
  };
  auto bd = make(4, 4, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      if (rows[y][x] == '#') bd->setPixel32(x, y, 0xFF000000);
      if (rows[y][x] == '~') bd->setPixel32(x, y, 0x01000000);
    }
  bd->floodFill(0, 0, 0xFFFF0000);
  EXPECT_EQ(bd->getPixel32(0, 0), 0xFFFF0000u);
  EXPECT_EQ(bd->getPixel32(3, 3), 0xFFFF0000u);    // round the walls through the open bottom
  EXPECT_EQ(bd->getPixel32(3, 0), 0xFFFF0000u);
  EXPECT_EQ(bd->getPixel32(2, 2), 0x01000000u);    // not the same colour
  EXPECT_EQ(bd->getPixel32(1, 1), 0xFF000000u);

  auto diag = make(2, 2, 0);
  diag->setPixel32(1, 0, 0xFF000000);
  diag->setPixel32(0, 1, 0xFF000000);
  diag->floodFill(0, 0, 0xFF00FF00);
  EXPECT_EQ(diag->getPixel32(1, 1), 0u);  // only diagonal neighbours: not reached

  // Same colour, outside start, and a large area (no recursion depth problem).
  bd->floodFill(0, 0, 0xFFFF0000);
  bd->floodFill(-1, 7, 0xFF00FF00);
  auto big = make(1024, 1024, 0);
  big->floodFill(512, 512, 0xFF0000FF);
  EXPECT_EQ(big->getColorBoundsRect(0xFFFFFFFF, 0xFF0000FF, true), Rectangle(0, 0, 1024, 1024));
}

TEST(BitmapDataOps, ThresholdTestsMaskedValues) {
  auto src = make(4, 1, 0);
  const std::uint32_t values[] = {0xFF000010, 0xFF000080, 0xFF0000F0, 0x00000000};
  for (int x = 0; x < 4; ++x) src->setPixel32(x, 0, values[x]);
  struct Case {
    const char* op;
    std::uint32_t expectedCount;
    bool hits[4];
  };
  for (const Case& c : {Case{"<", 2, {true, false, false, true}}, Case{"<=", 3, {true, true, false, true}},
                        Case{">", 1, {false, false, true, false}}, Case{">=", 2, {false, true, true, false}},
                        Case{"==", 1, {false, true, false, false}}, Case{"!=", 3, {true, false, true, true}}}) {
    SCOPED_TRACE(c.op);
    auto dst = make(4, 1, 0xFF123456);
    EXPECT_EQ(dst->threshold(src, src->get_rect(), Point(), c.op, 0x80, 0xFFFF0000, 0x000000FF), c.expectedCount);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst->getPixel32(x, 0), c.hits[x] ? 0xFFFF0000u : 0xFF123456u) << x;
  }
  // copySource copies the failing pixels; the count is of passing ones.
  auto dst = make(4, 1, 0xFF123456);
  EXPECT_EQ(dst->threshold(src, Rectangle(1, 0, 3, 1), Point(0, 0), ">", 0xFF000080, 0xFF00FF00, 0xFFFFFFFF, true), 1u);
  EXPECT_EQ(dst->getPixel32(0, 0), 0xFF000080u);
  EXPECT_EQ(dst->getPixel32(1, 0), 0xFF00FF00u);
  EXPECT_EQ(dst->getPixel32(2, 0), 0u);
  EXPECT_EQ(dst->getPixel32(3, 0), 0xFF123456u);

  TraceCapture cap;
  EXPECT_EQ(dst->threshold(src, src->get_rect(), Point(), "<>", 0, 0), 0u);
  EXPECT_TRUE(cap.contains("unknown operation \"<>\""));
}

TEST(BitmapDataOps, ColorTransformAndTransparentPixels) {
  // A tint of opaque red at a tenth of opacity, as the alpha-channel cache makes them.
  for (auto [alpha, expected] : {std::pair{0.5, 0x7FFF0000u}, std::pair{0.0, 0u}, std::pair{1.0, 0xFFFF0000u}}) {
    auto bd = make(4, 4, 0xFFFF0000);
    bd->colorTransform(Rectangle(0, 0, 4, 4), ColorTransform(1, 1, 1, alpha));
    EXPECT_EQ(bd->getPixel32(3, 3), expected) << alpha;
  }
  auto part = make(4, 1, 0xFF808080);
  part->colorTransform(Rectangle(2, 0, 5, 1), ColorTransform(2, 0, 1, 1, 0, 10, -200, 0));
  EXPECT_EQ(part->getPixel32(1, 0), 0xFF808080u);
  EXPECT_EQ(part->getPixel32(2, 0), 0xFFFF0A00u);

  // A fully transparent pixel reads 0 whatever colour it was given.
  auto bd = make(2, 1, 0x00FFFFFF);
  EXPECT_EQ(bd->getPixel32(0, 0), 0u);
  bd->setPixel32(1, 0, 0x00123456);
  EXPECT_EQ(bd->getPixel32(1, 0), 0u);
}

TEST(BitmapDataOps, ScrollAndCopyChannel) {
  auto bd = make(3, 3, 0);
  for (int i = 0; i < 9; ++i) bd->setPixel32(i % 3, i / 3, 0xFF000000u | std::uint32_t(i + 1));
  bd->scroll(1, -1);
  EXPECT_EQ(bd->getPixel32(1, 0), 0xFF000004u);  // (0, 1) moved right and up
  EXPECT_EQ(bd->getPixel32(2, 1), 0xFF000008u);
  EXPECT_EQ(bd->getPixel32(0, 0), 0xFF000001u);  // uncovered: unchanged
  EXPECT_EQ(bd->getPixel32(1, 2), 0xFF000008u);

  auto src = make(2, 1, 0xFF112233);
  auto dst = make(2, 1, 0xFF000000);
  using namespace platform::display;
  dst->copyChannel(src, Rectangle(1, 0, 1, 1), Point(0, 0), BitmapDataChannel::RED, BitmapDataChannel::BLUE);
  EXPECT_EQ(dst->getPixel32(0, 0), 0xFF000011u);
  EXPECT_EQ(dst->getPixel32(1, 0), 0xFF000000u);
  dst->copyChannel(make(1, 1, 0x40000000), Rectangle(0, 0, 1, 1), Point(1, 0), BitmapDataChannel::ALPHA,
                   BitmapDataChannel::ALPHA);
  EXPECT_EQ(dst->getPixel32(1, 0), 0x40000000u);
  TraceCapture cap;
  dst->copyChannel(src, src->get_rect(), Point(), 3, BitmapDataChannel::RED);
  EXPECT_TRUE(cap.contains("invalid channel 3"));
}

TEST(BitmapDataOps, DrawBitmapDataThroughAMatrix) {
  auto src = make(2, 2, 0);
  src->setPixel32(0, 0, 0xFFFF0000);
  src->setPixel32(1, 0, 0xFF00FF00);
  src->setPixel32(0, 1, 0xFF0000FF);
  src->setPixel32(1, 1, 0x80FFFFFF);

  // Scaled by 2 and moved, without smoothing: blocks of exact colours.
  auto dst = make(8, 8, 0);
  dst->draw(src, Matrix(2, 0, 0, 2, 1, 1));
  EXPECT_EQ(dst->getPixel32(1, 1), 0xFFFF0000u);
  EXPECT_EQ(dst->getPixel32(2, 2), 0xFFFF0000u);
  EXPECT_EQ(dst->getPixel32(3, 1), 0xFF00FF00u);
  EXPECT_EQ(dst->getPixel32(1, 4), 0xFF0000FFu);
  EXPECT_EQ(dst->getPixel32(4, 4), 0x80FFFFFFu);  // semi-transparent pixel copied exactly
  EXPECT_EQ(dst->getPixel32(0, 0), 0u);
  EXPECT_EQ(dst->getPixel32(5, 5), 0u);

  // Rotated a quarter turn clockwise about the origin, then moved into view.
  auto rot = make(2, 2, 0);
  rot->draw(src, Matrix(0, 1, -1, 0, 2, 0));
  EXPECT_EQ(rot->getPixel32(1, 0), 0xFFFF0000u);
  EXPECT_EQ(rot->getPixel32(1, 1), 0xFF00FF00u);
  EXPECT_EQ(rot->getPixel32(0, 0), 0xFF0000FFu);

  // Clip, colour transform and blend mode.
  auto clipped = make(4, 4, 0xFF202020);
  clipped->draw(src, Matrix(2, 0, 0, 2, 0, 0), ColorTransform(0.5, 1, 1, 1), BlendMode::NORMAL,
                Rectangle(0, 0, 1, 4));
  EXPECT_EQ(clipped->getPixel32(0, 0), 0xFF7F0000u);
  EXPECT_EQ(clipped->getPixel32(1, 0), 0xFF202020u);
  auto added = make(1, 1, 0xFF404040);
  added->draw(src, std::nullopt, std::nullopt, BlendMode::ADD);
  EXPECT_EQ(added->getPixel32(0, 0), 0xFFFF4040u);
  auto subtracted = make(1, 1, 0xFF404040);
  subtracted->draw(src, std::nullopt, std::nullopt, BlendMode::SUBTRACT);
  EXPECT_EQ(subtracted->getPixel32(0, 0), 0xFF004040u);

  // Smoothing blends neighbours when magnifying.
  auto smooth = make(8, 8, 0);
  smooth->draw(src, Matrix(4, 0, 0, 4, 0, 0), std::nullopt, BlendMode::NORMAL, std::nullopt, true);
  std::uint32_t between = smooth->getPixel32(4, 1);
  EXPECT_GT((between >> 16) & 0xFF, 0x20u);
  EXPECT_GT((between >> 8) & 0xFF, 0x20u);

  // Drawing onto itself reads the pixels as they were.
  auto self = make(2, 1, 0);
  self->setPixel32(0, 0, 0xFF0000FF);
  self->draw(self, Matrix(1, 0, 0, 1, 1, 0));
  EXPECT_EQ(self->getPixel32(1, 0), 0xFF0000FFu);
}

TEST(BitmapDataOps, DrawDisplayObjectOnTheCpuAndThroughTheDrawer) {
  // The CPU path is what this test checks first: take any installed drawer away meanwhile.
  auto installed = BitmapData::setDisplayObjectDrawer(nullptr);
  auto sprite = std::make_shared<platform::display::Sprite>();
  sprite->set_x(100);  // the source's own transform is ignored
  sprite->get_graphics().beginFill(0xFF0000);
  sprite->get_graphics().drawRect(0, 0, 2, 2);
  auto shape = std::make_shared<platform::display::Shape>();
  shape->get_graphics().beginFill(0x0000FF);
  shape->get_graphics().drawRect(0, 0, 2, 2);
  shape->set_x(2);
  shape->set_alpha(0.5);
  sprite->addChild(shape);
  auto bitmap = std::make_shared<Bitmap>(make(1, 1, 0xFF00FF00));
  bitmap->set_y(2);
  sprite->addChild(bitmap);
  auto hidden = std::make_shared<Bitmap>(make(10, 10, 0xFFFFFFFF));
  hidden->set_visible(false);
  sprite->addChild(hidden);

  auto dst = make(12, 12, 0xFF000000);
  dst->draw(sprite, Matrix(2, 0, 0, 2, 1, 1));
  EXPECT_EQ(dst->getPixel32(1, 1), 0xFFFF0000u);
  EXPECT_EQ(dst->getPixel32(4, 4), 0xFFFF0000u);
  std::uint32_t half = dst->getPixel32(5, 1);  // half-transparent blue over black
  EXPECT_NEAR(int(half & 0xFF), 128, 1);
  EXPECT_EQ(half & 0xFFFF00, 0u);
  EXPECT_EQ(dst->getPixel32(1, 5), 0xFF00FF00u);
  EXPECT_EQ(dst->getPixel32(3, 6), 0xFF000000u);  // the bitmap is one pixel, scaled to two
  EXPECT_EQ(dst->getPixel32(9, 9), 0xFF000000u);  // the invisible child is not drawn

  // An installed drawer takes over; when it declines, the CPU draws.
  int calls = 0;
  Matrix seen;
  BitmapData::setDisplayObjectDrawer([&](BitmapData&, const platform::display::DisplayObject&,
                                         const BitmapData::DrawParams& params) {
    ++calls;
    seen = params.matrix;
    return calls == 1;
  });
  auto viaDrawer = make(4, 4, 0);
  viaDrawer->draw(sprite, Matrix(1, 0, 0, 1, 3, 0));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, Matrix(1, 0, 0, 1, 3, 0));
  EXPECT_EQ(viaDrawer->getPixel32(3, 0), 0u);
  viaDrawer->draw(sprite);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(viaDrawer->getPixel32(0, 0), 0xFFFF0000u);
  BitmapData::setDisplayObjectDrawer(installed);
}

}  // namespace
