/*
 * Draws a short text through the renderer and probes single pixels, which shows that the positions
 * and tints held by the tiles reach the screen. The field owns its tile map as a child, so
 * rendering the field renders the map.
 */
#include <gtest/gtest.h>

#include <memory>

#include "base/bitmapFont/BitmapTextField.hpp"
#include "base/bitmapFont/BitmapTextFieldTestFont.hpp"
#include "platform/display/Tilemap.hpp"
#include "render/RenderTestSupport.hpp"

using bitmapFont::BitmapTextField;
using bitmapFont::TextBorderStyle;
using namespace bitmap_text_test;

namespace bitmap_text_render_test {

class BitmapTextFieldRender : public rendertest::RenderTest {};

TEST_F(BitmapTextFieldRender, GlyphsShowInTheTintOverTheirShadowWhereTheLayoutPutsThem) {
  // One white 4 × 6 glyph drawn 1 right and 2 down of its pen, advancing 6.
  auto font = makeFont("render", {{'a', 4, 6, 1, 2, 6}}, 8, 3);
  auto map = std::make_shared<platform::display::Tilemap>(32, 16, font->tileset, false);
  auto field = BitmapTextField::create(font, "aa", true, map, true);
  field->set_textColor(0xFF3366CC);
  field->setBorderStyle(TextBorderStyle::SHADOW, 0xFFFF0000, 1, 1);
  field->set_x(4);
  field->set_y(3);

  auto bd = rendertest::renderToBitmap(*field, 32, 16, 0xFF000000);
  ASSERT_TRUE(bd);
  constexpr std::uint32_t tint = 0xFF3366CC, shadow = 0xFFFF0000, none = 0xFF000000;
  struct Probe {
    const char* what;
    int x, y;
    std::uint32_t colour;
  };
  // The first glyph covers x 5 to 8 and y 5 to 10, from 4 + 1 and 3 + 2; its shadow lies one pixel
  // further each way and ends at 9, 11. The second starts 6 later, at 11, which leaves column 10
  // clear.
  const Probe probes[] = {
      {"first glyph, top left", 5, 5, tint},     {"first glyph, bottom right", 8, 10, tint},
      {"its shadow below right", 9, 11, shadow}, {"the gap between glyphs", 10, 6, none},
      {"second glyph", 11, 5, tint},             {"second glyph's shadow", 15, 11, shadow},
      {"above the text", 6, 4, none},            {"left of the text", 4, 6, none},
  };
  for (const auto& p : probes) EXPECT_TRUE(rendertest::pixelNear(*bd, p.x, p.y, p.colour)) << p.what;
}

}  // namespace bitmap_text_render_test
