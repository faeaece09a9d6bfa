/*
 * Recolours packed ARGB values and combines such transforms. Multipliers and offsets stay
 * unclamped doubles while transforms are set or combined; apply alone clamps, once per channel, so
 * a combined transform can differ from two separate apply calls that clip in between.
 */
#include "platform/geom/ColorTransform.hpp"

#include <algorithm>
#include <cmath>

namespace platform::geom {

namespace {
// Clamps, then drops the fraction: 127.9 gives 127.
std::uint32_t channel(double v) {
  if (!(v > 0)) return 0;  // NaN too
  if (v >= 255) return 255;
  return static_cast<std::uint32_t>(v);
}
// Keeps the low byte of the truncated offset: 300 gives 44 and -1 gives 255. NaN and infinities
// count as 0.
std::uint32_t offsetByte(double v) {
  // Offsets beyond a byte wrap as integer colour parts do.
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(std::isfinite(v) ? v : 0)) & 0xFFu;
}
}  // namespace

std::uint32_t ColorTransform::get_color() const {
  return (offsetByte(redOffset) << 16) | (offsetByte(greenOffset) << 8) | offsetByte(blueOffset);
}

void ColorTransform::set_color(std::uint32_t rgb) {
  redMultiplier = greenMultiplier = blueMultiplier = 0;
  redOffset = (rgb >> 16) & 0xFF;
  greenOffset = (rgb >> 8) & 0xFF;
  blueOffset = rgb & 0xFF;
}

void ColorTransform::concat(const ColorTransform& s) {
  // Offsets must come first, as they need the old multipliers. With multiplier 2 and offset 10
  // here, and 3 and 5 in s, the result is 6 and 10 + 5 * 2 = 20; an input of 1 gives 26 either
  // way.
  redOffset += s.redOffset * redMultiplier;
  greenOffset += s.greenOffset * greenMultiplier;
  blueOffset += s.blueOffset * blueMultiplier;
  alphaOffset += s.alphaOffset * alphaMultiplier;
  redMultiplier *= s.redMultiplier;
  greenMultiplier *= s.greenMultiplier;
  blueMultiplier *= s.blueMultiplier;
  alphaMultiplier *= s.alphaMultiplier;
}

bool ColorTransform::isIdentity() const { return *this == ColorTransform(); }

std::uint32_t ColorTransform::apply(std::uint32_t argb) const {
  double a = (argb >> 24) & 0xFF, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return (channel(a * alphaMultiplier + alphaOffset) << 24) | (channel(r * redMultiplier + redOffset) << 16) |
         (channel(g * greenMultiplier + greenOffset) << 8) | channel(b * blueMultiplier + blueOffset);
}

}  // namespace platform::geom
