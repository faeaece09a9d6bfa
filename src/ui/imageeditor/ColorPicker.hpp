#pragma once
// The colour picker's shared services: the two colour-model conversions (util::ColorModel's) and the
// gradient overlay of the saturation/lightness square, built once at start-up so that opening a picker never
// builds it.
#include <array>
#include <cstdint>
#include <memory>

#include "util/ColorModel.hpp"

namespace platform::display {
class BitmapData;
}

namespace ui::imageeditor {

class ColorPicker {
 public:
  static constexpr int RECT_SIZE = 130;

  // The shared overlay (130 x 130 with alpha); none until buildGradients has run.
  static std::shared_ptr<platform::display::BitmapData> overlay;

  static std::int32_t hsvToRgb(double hue = 0, double saturation = 0.5, double lightness = 1, double alpha = 1) {
    return util::ColorModel::hsvToRgb(hue, saturation, lightness, alpha);
  }
  static std::array<double, 3> rgbToHsv(std::int32_t color) { return util::ColorModel::rgbToHsv(color); }
  // Builds the overlay: white fading out to the right under black fading in towards the bottom.
  static void buildGradients();

  ColorPicker() = delete;
};

}  // namespace ui::imageeditor
