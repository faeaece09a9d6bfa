// A bitmap fill of triangles looks the same whether it goes to the GPU as triangles (while it keeps
// changing) or as its kept picture (once it holds still), with u wrapping below 0 and past 1.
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

    auto changing = rendertest::renderToBitmap(sprite, 28, 12);
    ASSERT_NE(changing, nullptr);
    EXPECT_EQ(rendertest::renderer()->lastStats().graphicsRasterized, 0);
    auto held = rendertest::renderToBitmap(sprite, 28, 12);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(rendertest::renderer()->lastStats().graphicsRasterized, 1);

    EXPECT_TRUE(rendertest::pixelNear(*held, 1, 4, texturedTexel(c.texelX, 1), 1));
    EXPECT_TRUE(rendertest::pixelNear(*held, 0, 4, 0xFFFFFFFF, 0));
    int differing = 0;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 28; ++x)
        if (!rendertest::pixelNear(*changing, x, y, held->getPixel32(x, y), 1)) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << rendertest::hex(changing->getPixel32(x, y))
                        << " on the GPU, " << rendertest::hex(held->getPixel32(x, y)) << " in the picture";
          if (++differing == 5) return;
        }
  }
}

}  // namespace
