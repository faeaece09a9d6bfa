// Bitmap fills of triangles and rectangles look the same whether they go to the GPU as triangles (while
// they keep changing) or as their kept picture (once they hold still), with u wrapping below 0 and past 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "../RenderTestSupport.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Sprite.hpp"

namespace {

class TexturedTrianglesTest : public rendertest::RenderTest {};

std::uint32_t texturedTexel(int x, int y) {
  if (x == 1 && y == 0) return 0x80FF0000;  // half clear: blends with what is under it
  return 0xFF000000u | std::uint32_t(x * 60 + 30) << 16 | std::uint32_t(y * 100 + 50) << 8 | 0x40u;
}

// Pixels of `a` that differ from `b` by more than one step of a channel: failures, the first five.
void expectSamePixels(const platform::display::BitmapData& a, const platform::display::BitmapData& b) {
  int differing = 0;
  for (int y = 0; y < a.get_height(); ++y)
    for (int x = 0; x < a.get_width(); ++x)
      if (!rendertest::pixelNear(a, x, y, b.getPixel32(x, y), 1)) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << rendertest::hex(a.getPixel32(x, y))
                      << " on the GPU, " << rendertest::hex(b.getPixel32(x, y)) << " in the picture";
        if (++differing == 5) return;
      }
}

// The drawing rendered as it first is (on the GPU, while it changes) and again once held still (its picture).
struct TwoRenders {
  std::shared_ptr<platform::display::BitmapData> changing, held;
};
TwoRenders renderChangingAndHeld(const platform::display::DisplayObject& object, int width, int height) {
  TwoRenders r;
  r.changing = rendertest::renderToBitmap(object, width, height);
  EXPECT_EQ(rendertest::renderer()->lastStats().graphicsRasterized, 0);
  r.held = rendertest::renderToBitmap(object, width, height);
  EXPECT_EQ(rendertest::renderer()->lastStats().graphicsRasterized, 1);
  return r;
}

TEST_F(TexturedTrianglesTest, TrianglesOnTheGpuLookAsTheirPicture) {
  // Two quads of a band; u runs from -1.3 to 2.7 along it. No pixel centre lies on an edge or a texel
  // border, where rounding alone decides.
  const std::vector<double> vertices{1.16, 1.17, 13.16, 2.26, 1.06, 7.53, 13.04, 9.46, 25.13, 1.13, 25.14, 7.6};
  const std::vector<int> indices{0, 1, 2, 1, 3, 2, 1, 4, 3, 4, 5, 3};
  const std::vector<double> uvs{-1.3, 0.02, 0.7, 0.02, -1.3, 0.98, 0.7, 0.98, 2.7, 0.02, 2.7, 0.98};
  struct Case {
    int width, height;
    bool repeat;
    int texelX;  // the texel at pixel (1, 4), where u is about -1.23 and v about 0.52
  };
  for (const Case& c : {Case{4, 2, true, 3}, Case{3, 2, true, 2}, Case{4, 2, false, 0}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (c.repeat ? " repeat" : " clamp"));
    auto texture = std::make_shared<platform::display::BitmapData>(c.width, c.height, true, 0);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) texture->setPixel32(x, y, texturedTexel(x, y));
    platform::display::Sprite sprite;
    auto& g = sprite.get_graphics();
    g.beginBitmapFill(texture, std::nullopt, c.repeat, false);
    g.drawTriangles(vertices, indices, uvs);
    g.endFill();

    auto [changing, held] = renderChangingAndHeld(sprite, 28, 12);
    ASSERT_TRUE(changing && held);

    EXPECT_TRUE(rendertest::pixelNear(*held, 1, 4, texturedTexel(c.texelX, 1), 1));
    EXPECT_TRUE(rendertest::pixelNear(*held, 0, 4, 0xFFFFFFFF, 0));
    expectSamePixels(*changing, *held);
  }
}

// A thumbnail as the sprite editor draws one: a repeated backdrop, then the picture scaled over it.
TEST_F(TexturedTrianglesTest, RectanglesOfBitmapFillsOnTheGpuLookAsTheirPicture) {
  auto backdrop = std::make_shared<platform::display::BitmapData>(3, 2, true, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) backdrop->setPixel32(x, y, texturedTexel(x, y) | 0xFF000000u);
  auto picture = std::make_shared<platform::display::BitmapData>(16, 10, true, 0);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 16; ++x) picture->setPixel32(x, y, (x + y) % 3 ? texturedTexel(x % 4, y % 2) : 0x40FFFFFFu);
  struct Case {
    double scale;   // the picture's, placed at (2, 1); pixel centres never fall on a texel border
    bool repeat;
    double width, height;  // of its rectangle, past the picture where it repeats or clamps
  };
  for (const Case& c : {Case{0.37, true, 9, 7}, Case{3, true, 25, 18}, Case{3, false, 26, 19}, Case{0.37, false, 22, 16}}) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << (c.repeat ? " repeat" : " clamp"));
    platform::display::Sprite sprite;
    sprite.set_x(3);
    sprite.set_y(2);
    auto& g = sprite.get_graphics();
    g.beginBitmapFill(backdrop, std::nullopt, true, false);
    g.drawRect(0, 0, 28, 20);
    g.endFill();
    platform::geom::Matrix m;
    m.scale(c.scale, c.scale);
    m.translate(2, 1);
    g.beginBitmapFill(picture, m, c.repeat, false);
    g.drawRect(2, 1, c.width, c.height);
    g.endFill();

    auto [changing, held] = renderChangingAndHeld(sprite, 32, 24);
    ASSERT_TRUE(changing && held);
    EXPECT_TRUE(rendertest::pixelNear(*held, 3, 2, backdrop->getPixel32(0, 0), 1));
    expectSamePixels(*changing, *held);
  }
  // A rectangle off whole pixels, or a smoothed fill, keeps the picture from the start.
  platform::display::Sprite off;
  off.get_graphics().beginBitmapFill(picture, std::nullopt, true, false);
  off.get_graphics().drawRect(0.5, 0, 8, 8);
  ASSERT_NE(rendertest::renderToBitmap(off, 16, 16), nullptr);
  EXPECT_EQ(rendertest::renderer()->lastStats().graphicsRasterized, 1);
  platform::display::Sprite smooth;
  smooth.get_graphics().beginBitmapFill(picture, std::nullopt, true, true);
  smooth.get_graphics().drawRect(0, 0, 8, 8);
  ASSERT_NE(rendertest::renderToBitmap(smooth, 16, 16), nullptr);
  EXPECT_EQ(rendertest::renderer()->lastStats().graphicsRasterized, 1);
}

}  // namespace
