#include "util/ColorModel.hpp"

#include <algorithm>
#include <cmath>

#include "platform/system/Num.hpp"

namespace util {

namespace num = platform::system::num;

namespace {
double clamp01(double v) {
  if (std::isnan(v)) return 0;  // NaN fails both comparisons of max/min; make it defined
  return std::max(0.0, std::min(1.0, v));
}
}  // namespace

std::int32_t ColorModel::hsvToRgb(double hue, double saturation, double lightness, double alpha) {
  alpha = clamp01(alpha);
  saturation = clamp01(saturation);
  lightness = clamp01(lightness);
  double h = std::fmod(hue, 360.0);
  if (std::isnan(h)) h = 0;  // an infinite or NaN hue has no sector
  if (h < 0) h += 360.0;
  h /= 60.0;

  const double c = (1 - std::fabs(2 * lightness - 1)) * saturation;
  const double x = (1 - std::fabs(std::fmod(h, 2.0) - 1)) * c;
  const double m = lightness - c / 2;
  const double cv = (c + m) * 255, xv = (x + m) * 255, mv = m * 255;

  double r, g, b;
  if (h < 1) {
    r = cv; g = xv; b = mv;
  } else if (h < 2) {
    r = xv; g = cv; b = mv;
  } else if (h < 3) {
    r = mv; g = cv; b = xv;
  } else if (h < 4) {
    r = mv; g = xv; b = cv;
  } else if (h < 5) {
    r = xv; g = mv; b = cv;
  } else {
    r = cv; g = mv; b = xv;
  }

  // Red and green are truncated, blue is added to the packed value as a real and truncated with it:
  // with a negative packed value (alpha byte of 128 or more) that rounds a fractional blue up.
  const auto alphaByte = static_cast<std::int32_t>(std::floor(alpha * 255 + 0.5));
  const std::int32_t packed = num::add(num::add(num::shl(alphaByte, 24), num::shl(num::toInt(r), 16)),
                                       num::shl(num::toInt(g), 8));
  return num::toInt(static_cast<double>(packed) + b);
}

std::array<double, 3> ColorModel::rgbToHsv(std::int32_t color) {
  const auto bits = static_cast<std::uint32_t>(color);
  const double r = ((bits >> 16) & 0xFF) / 255.0;
  const double g = ((bits >> 8) & 0xFF) / 255.0;
  const double b = (bits & 0xFF) / 255.0;
  const double mx = std::max(std::max(r, g), b);
  const double mn = std::min(std::min(r, g), b);
  const double l = (mx + mn) / 2;
  double h = 0, s = 0;
  if (mx != mn) {
    const double d = mx - mn;
    s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    if (mx == r)
      h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g)
      h = (b - r) / d + 2;
    else
      h = (r - g) / d + 4;
    h /= 6;
  }
  return {std::floor(h * 360 + 0.5), s, l};
}

}  // namespace util
