#pragma once
// Conversions between packed colours and the hue-saturation-lightness model: the run-time's placeholder
// pictures and the editor's colour picker both use them.
#include <array>
#include <cstdint>

namespace util {

class ColorModel {
 public:
  // Hue (degrees), saturation, lightness and alpha to 0xAARRGGBB. Despite the name this is the
  // hue-saturation-lightness model: lightness 0.5 gives the pure hue.
  static std::int32_t hsvToRgb(double hue = 0, double saturation = 0.5, double lightness = 1, double alpha = 1);
  // 0xRRGGBB (any alpha byte ignored) to [hue in whole degrees, saturation, lightness].
  static std::array<double, 3> rgbToHsv(std::int32_t color);

  ColorModel() = delete;
};

}  // namespace util
