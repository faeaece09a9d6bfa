// Packed colours to and from hue, saturation and lightness.
#include <gtest/gtest.h>

#include <cmath>

#include "util/ColorModel.hpp"

namespace {

using util::ColorModel;

// As the cases show, the third argument works as lightness, not as the value the name hsvToRgb
// suggests.
TEST(ColorModelTest, HueSaturationLightnessToArgb) {
  struct Case {
    double h, s, l, a;
    std::uint32_t want;
  };
  // Halves do not fall the same way in every channel: hue 90 puts red at 127.5 and expects 7F,
  // while hue 330 puts blue at 127.5 and expects 80. Hue 10 gives a green of 42.5, stored as 2A.
  // The 720.5 row compares against hue 0.5, two full turns earlier.
  const Case cases[] = {
      {0, 1, 0.5, 1, 0xFFFF0000},   {120, 1, 0.5, 1, 0xFF00FF00},  {240, 1, 0.5, 1, 0xFF0000FF},
      {90, 1, 0.5, 1, 0xFF7FFF00},  {0, 0, 0.5, 1, 0xFF7F7F80},    {0, 0, 0.5, 0, 0x007F7F7F},
      {330, 1, 0.5, 1, 0xFFFF0080}, {-30, 1, 0.5, 1, 0xFFFF0080},  {200, 0.5, 0.25, 0.5, 0x801F4A60},
      {0, 1, 0, 1, 0xFF000000},     {360, 1, 0.5, 1, 0xFFFF0000},
      {720.5, 1, 0.5, 1, static_cast<std::uint32_t>(ColorModel::hsvToRgb(0.5, 1, 0.5, 1))},
      {10, 1, 0.5, 2, 0xFFFF2A00},  {10, 1, -1, 1, 0xFF000000},    {NAN, 1, 0.5, 1, 0xFFFF0000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<std::uint32_t>(ColorModel::hsvToRgb(c.h, c.s, c.l, c.a)), c.want)
        << c.h << "," << c.s << "," << c.l << "," << c.a;
  EXPECT_EQ(static_cast<std::uint32_t>(ColorModel::hsvToRgb()), 0xFFFFFFFFu);
  EXPECT_EQ(static_cast<std::uint32_t>(ColorModel::hsvToRgb(200)), 0xFFFFFFFFu);
}

TEST(ColorModelTest, RgbToHueSaturationLightness) {
  struct Case {
    std::uint32_t rgb;
    double h, s, l;
  };
  // 0xFF8000 works out to about 30.1 degrees and is expected as exactly 30.
  const Case cases[] = {
      {0xFF0000, 0, 1, 0.5},           {0x00FF00, 120, 1, 0.5}, {0xFF8000, 30, 1, 0.5},
      {0x808080, 0, 0, 128.0 / 255.0}, {0xFF0001, 360, 1, 0.5}, {0xFFFF0000, 0, 1, 0.5},
      {0x000000, 0, 0, 0},             {0xFFFFFF, 0, 0, 1},
  };
  for (const auto& c : cases) {
    const auto hsl = ColorModel::rgbToHsv(static_cast<std::int32_t>(c.rgb));
    // Hue can be compared exactly because it is a whole number; saturation and lightness are
    // fractions and need a tolerance.
    EXPECT_EQ(hsl[0], c.h) << std::hex << c.rgb;
    EXPECT_NEAR(hsl[1], c.s, 1e-12) << std::hex << c.rgb;
    EXPECT_NEAR(hsl[2], c.l, 1e-12) << std::hex << c.rgb;
  }
}

}  // namespace
