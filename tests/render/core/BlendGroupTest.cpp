// Modes that read what is under them, and containers whose mode or fading applies to their children
// as one picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/DropShadowFilter.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/display/Tileset.hpp"
#include "platform/render/Renderer.hpp"
#include "render/RenderTestSupport.hpp"

namespace blendgroup {
namespace {

using namespace platform::display;
using rendertest::hex;
using rendertest::pixelNear;
using rendertest::renderToBitmap;

std::shared_ptr<Bitmap> solid(int w, int h, std::uint32_t argb, double x = 0, double y = 0) {
  auto b = std::make_shared<Bitmap>(std::make_shared<BitmapData>(w, h, true, argb));
  b->set_x(x);
  b->set_y(y);
  return b;
}

// A map of `w` × 10 with one tile per entry of `tiles` (picture id, x): the pictures 0 and 1 are
// 20 × 10 of `left` and `right`, 2 and 3 their first 10 columns.
std::shared_ptr<Tilemap> twoColourMap(int w, std::uint32_t left, std::uint32_t right,
                                      std::initializer_list<std::pair<int, double>> tiles) {
  auto bd = std::make_shared<BitmapData>(40, 10, true, left);
  bd->fillRect({20, 0, 20, 10}, right);
  auto tileset = std::make_shared<Tileset>(
      bd, std::vector<platform::geom::Rectangle>{{0, 0, 20, 10}, {20, 0, 20, 10}, {0, 0, 10, 10}, {20, 0, 10, 10}});
  auto map = std::make_shared<Tilemap>(w, 10, tileset);
  for (const auto& [id, x] : tiles) map->addTile(std::make_shared<Tile>(id, x));
  return map;
}

double channelOf(BlendMode mode, double d, double s) {
  switch (mode) {
    case BlendMode::DIFFERENCE: return std::abs(d - s);
    case BlendMode::OVERLAY: return d <= 0.5 ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
    case BlendMode::HARDLIGHT: return s <= 0.5 ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
    default: return s;
  }
}

// Straight ARGB source `s`, drawn at `alpha`, over straight ARGB `d`: the mode mixes the colours
// where both are, each side shows as it is where the other is not.
std::uint32_t expected(BlendMode mode, std::uint32_t d, std::uint32_t s, double alpha) {
  const double sa = (s >> 24) / 255.0 * alpha, da = (d >> 24) / 255.0;
  const double ao = sa + da * (1 - sa);
  if (ao <= 0) return 0;
  std::uint32_t out = static_cast<std::uint32_t>(std::lround(ao * 255)) << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    const double dc = ((d >> shift) & 0xFF) / 255.0, sc = ((s >> shift) & 0xFF) / 255.0;
    const double mixed = sa * (1 - da) * sc + da * (1 - sa) * dc + sa * da * channelOf(mode, dc, sc);
    out |= static_cast<std::uint32_t>(std::clamp(std::lround(mixed / ao * 255), 0L, 255L)) << shift;
  }
  return out;
}

class BlendGroupTest : public rendertest::RenderTest {
 protected:
  int offscreenTargets() const { return rendertest::renderer()->lastStats().offscreenTargets; }
};

TEST_F(BlendGroupTest, ModesThatReadTheTargetMatchTheirFormulaPixelForPixel) {
  // One row of pixel pairs: every destination level against every source level, the levels either
  // side of the half way where overlay and hard light change branch.
  const std::uint8_t levels[] = {0x00, 0x33, 0x7F, 0x80, 0xCC, 0xFF};
  std::vector<std::uint32_t> under, over;
  for (std::uint8_t d : levels) {
    for (std::uint8_t s : levels) {
      // Red takes (d, s), green the pair swapped, blue the destination inverted.
      under.push_back(0xFF000000u | d << 16 | s << 8 | (0xFFu - d));
      over.push_back(0xFF000000u | s << 16 | d << 8 | s);
    }
  }
  under.push_back(0x00000000);  // nothing under: the source as it is
  over.push_back(0xFF3366CC);
  under.push_back(0xFF3366CC);  // nothing drawn: the target as it is
  over.push_back(0x00000000);
  const int n = static_cast<int>(under.size());
  auto picture = [n](const std::vector<std::uint32_t>& px) {
    auto bd = std::make_shared<BitmapData>(n, 1, true, 0);
    for (int i = 0; i < n; ++i) bd->setPixel32(i, 0, px[std::size_t(i)]);
    return bd;
  };
  for (BlendMode mode : {BlendMode::DIFFERENCE, BlendMode::OVERLAY, BlendMode::HARDLIGHT}) {
    for (double alpha : {1.0, 0.5}) {
      SCOPED_TRACE(std::string(blendModeName(mode)) + " at alpha " + std::to_string(alpha));
      auto root = std::make_shared<Sprite>();
      root->addChild(std::make_shared<Bitmap>(picture(under)));
      auto top = std::make_shared<Bitmap>(picture(over));
      top->set_blendMode(mode);
      top->set_alpha(alpha);
      root->addChild(top);
      auto bd = renderToBitmap(*root, n, 1, 0);
      ASSERT_TRUE(bd);
      for (int i = 0; i < n; ++i) {
        const std::uint32_t want = expected(mode, under[std::size_t(i)], over[std::size_t(i)], alpha);
        EXPECT_TRUE(pixelNear(*bd, i, 0, want, 1)) << "under " << hex(under[std::size_t(i)]) << ", over "
                                                   << hex(over[std::size_t(i)]);
      }
    }
  }
}

TEST_F(BlendGroupTest, OverlappingDrawsInOneModeEachSeeTheOnesBefore) {
  // Two differences on the same pixels, each seeing the first: |(d - s) - s| = d - 2s for 2s <= d,
  // where both blended against the ground alone would leave d - s.
  auto root = std::make_shared<Sprite>();
  root->addChild(solid(8, 8, 0xFFC08040));
  for (int i = 0; i < 2; ++i) {
    auto b = solid(8, 8, 0xFF402010);
    b->set_blendMode(BlendMode::DIFFERENCE);
    root->addChild(b);
  }
  auto bd = renderToBitmap(*root, 8, 8, 0xFF000000);
  ASSERT_TRUE(bd);
  EXPECT_TRUE(pixelNear(*bd, 4, 4, 0xFF404020, 1));
}

TEST_F(BlendGroupTest, FadedContainerShowsItsOverlappingChildrenAsOnePicture) {
  // Red at 0..20, blue at 10..30 over white, the container at half alpha: where both are, only
  // the blue on top shows, faded, as it would from a picture of the two.
  auto overlapping = [] {
    auto c = std::make_shared<Sprite>();
    c->addChild(solid(20, 10, 0xFFFF0000));
    c->addChild(solid(20, 10, 0xFF0000FF, 10));
    return c;
  };
  auto direct = overlapping();
  direct->set_alpha(0.5);
  // The same pair one level down, under a faded parent that draws nothing of its own.
  auto nested = std::make_shared<Sprite>();
  nested->addChild(overlapping());
  nested->set_alpha(0.5);
  // The same with tiles: a faded tile map, and one under a faded parent.
  auto map = twoColourMap(30, 0xFFFF0000, 0xFF0000FF, {{0, 0}, {1, 10}});
  map->set_alpha(0.5);
  auto nestedMap = std::make_shared<Sprite>();
  nestedMap->addChild(twoColourMap(30, 0xFFFF0000, 0xFF0000FF, {{0, 0}, {1, 10}}));
  nestedMap->set_alpha(0.5);
  for (const std::shared_ptr<DisplayObject>& faded :
       std::initializer_list<std::shared_ptr<DisplayObject>>{direct, nested, map, nestedMap}) {
    auto bd = renderToBitmap(*faded, 30, 10, 0xFFFFFFFF);
    ASSERT_TRUE(bd);
    EXPECT_TRUE(pixelNear(*bd, 5, 5, 0xFFFF8080, 1));
    EXPECT_TRUE(pixelNear(*bd, 15, 5, 0xFF8080FF, 1));  // no red through the blue
    EXPECT_TRUE(pixelNear(*bd, 25, 5, 0xFF8080FF, 1));
    EXPECT_EQ(offscreenTargets(), 1);
  }

  // Children side by side (or tiles, as a label's glyphs) fade one by one, as cheaply as before: no
  // target of their own.
  auto apart = std::make_shared<Sprite>();
  apart->addChild(solid(10, 10, 0xFFFF0000));
  apart->addChild(solid(10, 10, 0xFF0000FF, 10));
  auto tilesApart = twoColourMap(20, 0xFFFF0000, 0xFF0000FF, {{2, 0}, {3, 10}});
  for (const std::shared_ptr<DisplayObject>& faded : std::initializer_list<std::shared_ptr<DisplayObject>>{apart, tilesApart}) {
    faded->set_alpha(0.5);
    auto bd = renderToBitmap(*faded, 20, 10, 0xFFFFFFFF);
    ASSERT_TRUE(bd);
    EXPECT_TRUE(pixelNear(*bd, 5, 5, 0xFFFF8080, 1));
    EXPECT_TRUE(pixelNear(*bd, 15, 5, 0xFF8080FF, 1));
    EXPECT_EQ(offscreenTargets(), 0);
  }
}

TEST_F(BlendGroupTest, ContainerWithAModeBlendsItsChildrenOnce) {
  // Grey 0x40 at 0..20 and 0x20 at 10..30 inside a difference container over 0x80: the group is
  // 0x40 | 0x20 | 0x20, each blended once; child by child the middle would be |(0x80 - 0x40) - 0x20|.
  auto group = [] {
    auto c = std::make_shared<Sprite>();
    c->addChild(solid(20, 10, 0xFF404040));
    c->addChild(solid(20, 10, 0xFF202020, 10));
    c->set_blendMode(BlendMode::DIFFERENCE);
    return c;
  };
  // A tile map of the same two pictures blends its tiles once as well.
  auto map = twoColourMap(40, 0xFF404040, 0xFF202020, {{0, 0}, {1, 10}});
  map->set_blendMode(BlendMode::DIFFERENCE);
  for (const std::shared_ptr<DisplayObject>& blended : std::initializer_list<std::shared_ptr<DisplayObject>>{group(), map}) {
    auto root = std::make_shared<Sprite>();
    root->addChild(solid(40, 10, 0xFF808080));
    root->addChild(blended);
    auto bd = renderToBitmap(*root, 40, 10, 0xFF808080);
    ASSERT_TRUE(bd);
    EXPECT_TRUE(pixelNear(*bd, 5, 5, 0xFF404040, 1));
    EXPECT_TRUE(pixelNear(*bd, 15, 5, 0xFF606060, 1));
    EXPECT_TRUE(pixelNear(*bd, 25, 5, 0xFF606060, 1));
    EXPECT_TRUE(pixelNear(*bd, 35, 5, 0xFF808080, 1));
    EXPECT_EQ(offscreenTargets(), 1);
  }

  // Drawn into a picture with the mode as an argument, the container blends as a whole too.
  auto previous = platform::render::Renderer::installBitmapDrawer();
  auto picture = std::make_shared<BitmapData>(40, 10, false, 0xFF808080);
  auto plain = group();
  plain->set_blendMode(BlendMode::NORMAL);
  picture->draw(plain, std::nullopt, std::nullopt, BlendMode::DIFFERENCE);
  BitmapData::setDisplayObjectDrawer(previous);
  EXPECT_TRUE(pixelNear(*picture, 5, 5, 0xFF404040, 1));
  EXPECT_TRUE(pixelNear(*picture, 15, 5, 0xFF606060, 1));
  EXPECT_TRUE(pixelNear(*picture, 35, 5, 0xFF808080, 1));
}

TEST_F(BlendGroupTest, AGroupKeepsWhatItsChildrensFiltersDrawBeyondTheirBounds) {
  // The square covers 10 … 17, its shadow 14 … 21: outside the bounds of everything in the group.
  auto square = solid(8, 8, 0xFFFF0000, 10, 10);
  square->set_filters({std::make_shared<DropShadowFilter>(4, 0, 0x0000FF, 1, 0, 0, 1, 1)});
  auto group = std::make_shared<Sprite>();
  group->addChild(square);
  group->set_blendMode(BlendMode::LAYER);
  auto bd = renderToBitmap(*group, 32, 32, 0xFFFFFFFF);
  ASSERT_TRUE(bd);
  EXPECT_TRUE(pixelNear(*bd, 13, 13, 0xFFFF0000));
  EXPECT_TRUE(pixelNear(*bd, 20, 12, 0xFF0000FF));
}

}  // namespace
}  // namespace blendgroup
