#pragma once
// The colour picker's shared services: the two colour-model conversions and the gradient overlay of the
// saturation/lightness square, built once at start-up so that opening a picker never builds it.
#include <array>
#include <cstdint>
#include <memory>

namespace platform::display {
class BitmapData;
}

namespace ui::imageeditor {

class ColorPicker {
 public:
  static constexpr int RECT_SIZE = 130;

  // The shared overlay (130 x 130 with alpha); none until buildGradients has run.
  static std::shared_ptr<platform::display::BitmapData> overlay;

  // Hue (degrees), saturation, lightness and alpha to 0xAARRGGBB. Despite the name this is the
  // hue-saturation-lightness model: lightness 0.5 gives the pure hue.
  static std::int32_t hsvToRgb(double hue = 0, double saturation = 0.5, double lightness = 1, double alpha = 1);
  // 0xRRGGBB (any alpha byte ignored) to [hue in whole degrees, saturation, lightness].
  static std::array<double, 3> rgbToHsv(std::int32_t color);
  // Builds the overlay: white fading out to the right under black fading in towards the bottom.
  static void buildGradients();

  ColorPicker() = delete;
};

}  // namespace ui::imageeditor
