// The screen effects drawn through the headless renderer: every program builds on the platform, and the
// pixel results that set the effects apart.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/World.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/ShaderFilter.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tile.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/display/Tileset.hpp"
#include "platform/system/Trace.hpp"
#include "render/RenderTestSupport.hpp"
#include "shaders/Blur.hpp"
#include "shaders/Calibration.hpp"
#include "shaders/DotScreen.hpp"
#include "shaders/FilmShader.hpp"
#include "shaders/Glitch.hpp"
#include "shaders/GrayScale.hpp"
#include "shaders/Hexagonate.hpp"
#include "shaders/Hq2x.hpp"
#include "shaders/HueShift.hpp"
#include "shaders/Invert.hpp"
#include "shaders/Pixelated.hpp"
#include "shaders/Scanline.hpp"
#include "shaders/Shockwave.hpp"
#include "shaders/Threshold.hpp"
#include "shaders/Wavy.hpp"

namespace {

using platform::display::Bitmap;
using platform::display::BitmapData;
using platform::display::Shader;
using platform::display::ShaderFilter;
using platform::display::Sprite;
using platform::system::TraceCapture;
using rendertest::pixelNear;

constexpr std::uint32_t kClear = 0;

// A picture whose pixels all differ: red grows to the right, green downwards, a few transparent pixels.
std::shared_ptr<BitmapData> gradient(int w, int h) {
  auto bd = std::make_shared<BitmapData>(w, h, true, kClear);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      bd->setPixel32(x, y, 0xFF000040u | std::uint32_t(x * 255 / (w - 1)) << 16 | std::uint32_t(y * 255 / (h - 1)) << 8);
  bd->setPixel32(0, 0, kClear);
  bd->setPixel32(w - 1, h - 1, kClear);
  return bd;
}

class ShaderEffectsRender : public rendertest::RenderTest {
 protected:
  // The picture as a layer with the effect as its filter, drawn over transparent black.
  std::shared_ptr<BitmapData> filtered(const std::shared_ptr<BitmapData>& picture, const std::shared_ptr<Shader>& effect) {
    auto layer = std::make_shared<Sprite>();
    layer->addChild(std::make_shared<Bitmap>(picture));
    if (effect) layer->set_filters({std::make_shared<ShaderFilter>(effect)});
    auto holder = std::make_shared<Sprite>();
    holder->addChild(layer);
    auto bd = rendertest::renderToBitmap(*holder, picture->get_width(), picture->get_height(), kClear);
    EXPECT_TRUE(bd);
    return bd ? bd : std::make_shared<BitmapData>(picture->get_width(), picture->get_height(), true, kClear);
  }
};

TEST_F(ShaderEffectsRender, EveryEffectCompilesAndLinks) {
  game::World::get_instance()->set_viewWidth(64);
  game::World::get_instance()->set_viewHeight(64);
  const std::vector<std::pair<const char*, std::function<std::shared_ptr<Shader>()>>> effects = {
      {"film", [] { return std::make_shared<shaders::FilmShader>(); }},
      {"calibration", [] { return std::make_shared<shaders::Calibration>(); }},
      {"dot screen", [] { return std::make_shared<shaders::DotScreen>(); }},
      {"color shift", [] { return std::make_shared<shaders::HueShift>(); }},
      {"invert", [] { return std::make_shared<shaders::Invert>(); }},
      {"threshold", [] { return std::make_shared<shaders::Threshold>(); }},
      {"grayscale", [] { return std::make_shared<shaders::GrayScale>(); }},
      {"blur", [] { return std::make_shared<shaders::Blur>(); }},
      {"hq2x", [] { return std::make_shared<shaders::Hq2x>(); }},
      {"glitch", [] { return std::make_shared<shaders::Glitch>(); }},
      {"hexagon", [] { return std::make_shared<shaders::Hexagonate>(); }},
      {"pixelize", [] { return std::make_shared<shaders::Pixelated>(); }},
      {"retro tv", [] { return std::make_shared<shaders::Scanline>(); }},
      {"shockwave", [] { return std::make_shared<shaders::Shockwave>(); }},
      {"wavy", [] { return std::make_shared<shaders::Wavy>(); }},
  };
  const auto picture = gradient(16, 16);
  for (const auto& [kind, make] : effects) {
    SCOPED_TRACE(kind);
    auto effect = make();
    TraceCapture cap;
    const auto bd = filtered(picture, effect);
    EXPECT_FALSE(cap.contains("does not compile"));
    EXPECT_FALSE(cap.contains("do not link"));
    // Something of the picture comes through (only the threshold may blank a dark pixel).
    EXPECT_NE(bd->getPixel32(8, 8) >> 24, 0u) << rendertest::hex(bd->getPixel32(8, 8));
  }
}

TEST_F(ShaderEffectsRender, ThresholdGivesOpaqueWhiteOrTransparentNeverBlack) {
  const auto picture = gradient(16, 16);
  struct Case {
    double thresh;
    int x, y;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {0, 0, 0, 0xFFFFFFFF},       // m >= 0 everywhere, also on a transparent pixel
      {0, 8, 8, 0xFFFFFFFF},
      {0.5, 1, 1, kClear},         // dark: transparent, not black
      {0.5, 15, 14, 0xFFFFFFFF},   // bright red and green
      {1.01, 15, 14, kClear},      // above 1 nothing reaches it
      {1.01, 8, 8, kClear},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "thresh " << c.thresh << " at " << c.x << "," << c.y);
    EXPECT_TRUE(pixelNear(*filtered(picture, std::make_shared<shaders::Threshold>(c.thresh)), c.x, c.y, c.expected));
  }
}

TEST_F(ShaderEffectsRender, OnlyTheDisplayObjectFrameSeesTheObjectAlpha) {
  // Grey of 0x336699 is 0x66. Drawn on tiles: the tile's alpha and colour transform go to the program.
  auto tileset = std::make_shared<platform::display::Tileset>(std::make_shared<BitmapData>(4, 4, true, 0xFF336699));
  tileset->addRect({0, 0, 4, 4});
  auto map = std::make_shared<platform::display::Tilemap>(32, 8, tileset, false);
  std::shared_ptr<platform::display::Tile> tiles[4];
  for (int i = 0; i < 4; ++i) tiles[i] = map->addTile(std::make_shared<platform::display::Tile>(0, i * 8.0, 0));
  auto grey = std::make_shared<shaders::GrayScale>();
  auto invert = std::make_shared<shaders::Invert>();
  tiles[0]->set_shader(grey);
  tiles[1]->set_shader(grey);
  tiles[1]->set_alpha(0.5);
  tiles[2]->set_shader(invert);
  tiles[3]->set_shader(invert);
  tiles[3]->set_alpha(0.5);
  tiles[3]->set_colorTransform(platform::geom::ColorTransform(1, 1, 1, 1, 255, 0, 0, 0));

  auto holder = std::make_shared<Sprite>();
  holder->addChild(map);
  const auto bd = rendertest::renderToBitmap(*holder, 32, 8, kClear);
  ASSERT_TRUE(bd);
  EXPECT_TRUE(pixelNear(*bd, 1, 1, 0xFF666666));
  // Alpha applied twice: a quarter of the opaque colour and alpha (the read-back colour is unpremultiplied).
  EXPECT_TRUE(pixelNear(*bd, 9, 1, 0x40666666, 3));
  // The own base never receives the tile's alpha or tint.
  EXPECT_TRUE(pixelNear(*bd, 17, 1, 0xFFCC9966));
  EXPECT_TRUE(pixelNear(*bd, 25, 1, 0xFFCC9966));
}

TEST_F(ShaderEffectsRender, ColourEffectsThatLeaveTheSourceAlone) {
  const auto picture = gradient(16, 16);
  const auto source = filtered(picture, nullptr);
  const std::vector<std::pair<const char*, std::shared_ptr<Shader>>> neutral = {
      {"film without intensity", std::make_shared<shaders::FilmShader>(0, 0.3, 400, 0)},
      {"calibration 0, 1, 1", std::make_shared<shaders::Calibration>(0, 1, 1)},
      {"hue turned by a full turn", std::make_shared<shaders::HueShift>(1)},
  };
  for (const auto& [what, effect] : neutral) {
    SCOPED_TRACE(what);
    effect->get_data().setValue("uTime", {3.7});
    const auto bd = filtered(picture, effect);
    for (int y = 0; y < 16; y += 3)
      for (int x = 0; x < 16; x += 3) ASSERT_TRUE(pixelNear(*bd, x, y, source->getPixel32(x, y), 3));
  }
  // Film in grey: equal channels; transparent stays transparent whatever the intensities.
  const auto film = filtered(picture, std::make_shared<shaders::FilmShader>(1, 0.5, 400, 1));
  const std::uint32_t p = film->getPixel32(9, 5);
  EXPECT_TRUE(pixelNear(*film, 9, 5, 0xFF000000u | (p & 0xFF) * 0x010101u, 1)) << rendertest::hex(p);
  EXPECT_EQ(film->getPixel32(0, 0), kClear);
}

TEST_F(ShaderEffectsRender, GlitchTearsOnlyWhenItsRateAllows) {
  const auto picture = gradient(32, 32);
  const auto source = filtered(picture, nullptr);
  auto differs = [&](const BitmapData& bd) {
    int n = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 1; x < 31; ++x) n += pixelNear(bd, x, y, source->getPixel32(x, y), 1) ? 0 : 1;
    return n;
  };
  // A strong tear and colour split, so that a torn frame must show.
  for (double time : {0.0, 0.37, 1.9, 12.25}) {
    SCOPED_TRACE(testing::Message() << "uTime " << time);
    auto never = std::make_shared<shaders::Glitch>(0.5, 0, 5, 8, 0.25);
    never->get_data().setValue("uTime", {time});
    EXPECT_EQ(differs(*filtered(picture, never)), 0);
    auto always = std::make_shared<shaders::Glitch>(0.5, 1.5, 5, 8, 0.25);
    always->get_data().setValue("uTime", {time});
    EXPECT_GT(differs(*filtered(picture, always)), 0);
  }
}

TEST_F(ShaderEffectsRender, DistortionsReadTheSourceWhereTheyShould) {
  const auto picture = gradient(32, 32);
  const auto source = filtered(picture, nullptr);

  // Square cells 0.15 x 0.1 of the image (4.8 x 3.2 pixels) show their corner with the smallest coordinates.
  const auto cells = filtered(picture, std::make_shared<shaders::Pixelated>(100));
  EXPECT_TRUE(pixelNear(*cells, 6, 5, source->getPixel32(4, 3)));
  EXPECT_TRUE(pixelNear(*cells, 8, 5, source->getPixel32(4, 3)));
  EXPECT_TRUE(pixelNear(*cells, 5, 7, source->getPixel32(4, 6)));
  EXPECT_TRUE(pixelNear(*cells, 2, 2, kClear));  // the corner of the first cell is transparent

  // A ring at time 0 reaches 0.1 around the centre: everything farther keeps its pixel.
  game::World::get_instance()->set_viewWidth(32);
  game::World::get_instance()->set_viewHeight(32);
  const auto ring = filtered(picture, std::make_shared<shaders::Shockwave>(16, 16, 5, 1));
  int movedInside = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const double du = (x + 0.5) / 32 - 0.5, dv = (y + 0.5) / 32 - 0.5;
      const bool same = pixelNear(*ring, x, y, source->getPixel32(x, y), 1);
      if (du * du + dv * dv > 0.11 * 0.11) EXPECT_TRUE(same) << x << "," << y;
      else if (!same) ++movedInside;
    }
  }
  EXPECT_GT(movedInside, 0);

  // Before its first time write the wobble is already there.
  auto wavy = std::make_shared<shaders::Wavy>(10, 10, 0.1);
  EXPECT_TRUE(wavy->get_data().getValue("uTime").empty());
  const auto wobble = filtered(picture, wavy);
  int moved = 0;
  for (int y = 4; y < 28; ++y)
    for (int x = 4; x < 28; ++x) moved += pixelNear(*wobble, x, y, source->getPixel32(x, y), 1) ? 0 : 1;
  EXPECT_GT(moved, 0);
}

}  // namespace
