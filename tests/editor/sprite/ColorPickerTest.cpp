// The colour picker's shared overlay (its conversions are util::ColorModel's).
#include <gtest/gtest.h>

#include "editor/sprite/ColorPicker.hpp"
#include "platform/display/BitmapData.hpp"

namespace {

using ui::imageeditor::ColorPicker;

TEST(ColorPickerTest, OverlayFadesWhiteRightwardsUnderBlackDownwards) {
  ColorPicker::buildGradients();
  auto overlay = ColorPicker::overlay;
  ASSERT_TRUE(overlay);
  ASSERT_EQ(overlay->get_width(), 130);
  ASSERT_EQ(overlay->get_height(), 130);
  const auto alpha = [](std::uint32_t argb) { return argb >> 24; };
  const std::uint32_t topLeft = overlay->getPixel32(0, 0);
  EXPECT_GT(alpha(topLeft), 240u);
  EXPECT_GT(topLeft & 0xFF, 240u);  // white
  EXPECT_LT(alpha(overlay->getPixel32(129, 0)), 16u);  // nothing at the top right
  const std::uint32_t bottom = overlay->getPixel32(129, 129);
  EXPECT_GT(alpha(bottom), 240u);
  EXPECT_LT(bottom & 0xFF, 16u);  // black
  auto first = overlay;
  ColorPicker::buildGradients();
  EXPECT_NE(ColorPicker::overlay, first);  // rebuilt, not reused
}

}  // namespace
