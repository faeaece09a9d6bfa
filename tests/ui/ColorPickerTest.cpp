// The colour picker's conversions and shared overlay.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/display/BitmapData.hpp"
#include "ui/imageeditor/ColorPicker.hpp"

namespace {

using ui::imageeditor::ColorPicker;

// Despite its name, hsvToRgb takes lightness as its third argument: full saturation at 0.5 gives
// the pure colour, and 0 gives black.
TEST(ColorPickerTest, HueSaturationLightnessToArgb) {
  struct Case {
    double h, s, l, a;
    std::uint32_t want;
  };
  // Expected values are exact to the last bit, because the channels do not all drop their
  // fraction. For hue 200, saturation 0.5, lightness 0.25, the channels work out to 31.875, 74.375
  // and 95.625, and the packed result holds 31, 74 and 96 (1F, 4A, 60). Hues outside the circle
  // wrap, so -30 matches 330. An alpha of 2 is capped at FF, a lightness of -1 gives black, and a
  // NaN hue gives the same red as hue 0.
  const Case cases[] = {
      {0, 1, 0.5, 1, 0xFFFF0000},   {120, 1, 0.5, 1, 0xFF00FF00},  {240, 1, 0.5, 1, 0xFF0000FF},
      {90, 1, 0.5, 1, 0xFF7FFF00},  {0, 0, 0.5, 1, 0xFF7F7F80},    {0, 0, 0.5, 0, 0x007F7F7F},
      {330, 1, 0.5, 1, 0xFFFF0080}, {-30, 1, 0.5, 1, 0xFFFF0080},  {200, 0.5, 0.25, 0.5, 0x801F4A60},
      {0, 1, 0, 1, 0xFF000000},     {360, 1, 0.5, 1, 0xFFFF0000},
      {720.5, 1, 0.5, 1, static_cast<std::uint32_t>(ColorPicker::hsvToRgb(0.5, 1, 0.5, 1))},
      {10, 1, 0.5, 2, 0xFFFF2A00},  {10, 1, -1, 1, 0xFF000000},    {NAN, 1, 0.5, 1, 0xFFFF0000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<std::uint32_t>(ColorPicker::hsvToRgb(c.h, c.s, c.l, c.a)), c.want)
        << c.h << "," << c.s << "," << c.l << "," << c.a;
  // With saturation and lightness left to their defaults the result is opaque white, so passing a
  // hue alone changes nothing.
  EXPECT_EQ(static_cast<std::uint32_t>(ColorPicker::hsvToRgb()), 0xFFFFFFFFu);
  EXPECT_EQ(static_cast<std::uint32_t>(ColorPicker::hsvToRgb(200)), 0xFFFFFFFFu);
}

TEST(ColorPickerTest, RgbToHueSaturationLightness) {
  struct Case {
    std::uint32_t rgb;
    double h, s, l;
  };
  // Hue comes back as a whole number of degrees. 0xFF0001 lies at about 359.76 and is reported as
  // 360, not folded back to 0. Greys have hue and saturation 0, and the top byte of 0xFFFF0000 has
  // no effect.
  const Case cases[] = {
      {0xFF0000, 0, 1, 0.5},           {0x00FF00, 120, 1, 0.5}, {0xFF8000, 30, 1, 0.5},
      {0x808080, 0, 0, 128.0 / 255.0}, {0xFF0001, 360, 1, 0.5}, {0xFFFF0000, 0, 1, 0.5},
      {0x000000, 0, 0, 0},             {0xFFFFFF, 0, 0, 1},
  };
  for (const auto& c : cases) {
    const auto hsl = ColorPicker::rgbToHsv(static_cast<std::int32_t>(c.rgb));
    EXPECT_EQ(hsl[0], c.h) << std::hex << c.rgb;
    EXPECT_NEAR(hsl[1], c.s, 1e-12) << std::hex << c.rgb;
    EXPECT_NEAR(hsl[2], c.l, 1e-12) << std::hex << c.rgb;
  }
}

TEST(ColorPickerTest, OverlayFadesWhiteRightwardsUnderBlackDownwards) {
  // The overlay is a static that this call fills, so it has to run before the overlay is read.
  ColorPicker::buildGradients();
  auto overlay = ColorPicker::overlay;
  ASSERT_TRUE(overlay);
  ASSERT_EQ(overlay->get_width(), 130);
  ASSERT_EQ(overlay->get_height(), 130);
  const auto alpha = [](std::uint32_t argb) { return argb >> 24; };
  const std::uint32_t topLeft = overlay->getPixel32(0, 0);
  EXPECT_GT(alpha(topLeft), 240u);
  EXPECT_GT(topLeft & 0xFF, 240u);  // white
  // Along the top row only the white layer counts, and it has faded out by the right edge. The
  // limits of 16 and 240 leave room for edge pixels that are not exactly 0 or 255.
  EXPECT_LT(alpha(overlay->getPixel32(129, 0)), 16u);  // nothing at the top right
  const std::uint32_t bottom = overlay->getPixel32(129, 129);
  EXPECT_GT(alpha(bottom), 240u);
  EXPECT_LT(bottom & 0xFF, 16u);  // black
  // Whoever kept the earlier overlay still holds the old bitmap after a rebuild and has to fetch
  // the static again.
  auto first = overlay;
  ColorPicker::buildGradients();
  EXPECT_NE(ColorPicker::overlay, first);  // rebuilt, not reused
}

}  // namespace
