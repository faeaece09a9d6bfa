#pragma once
#include <cstdint>

namespace platform::geom {

// Per-channel multiply and offset: out = in * multiplier + offset, clamped to 0..255.
struct ColorTransform {
  double redMultiplier = 1;
  double greenMultiplier = 1;
  double blueMultiplier = 1;
  double alphaMultiplier = 1;
  double redOffset = 0;
  double greenOffset = 0;
  double blueOffset = 0;
  double alphaOffset = 0;

  ColorTransform() = default;
  ColorTransform(double rm, double gm, double bm, double am, double ro = 0, double go = 0, double bo = 0,
                 double ao = 0)
      : redMultiplier(rm), greenMultiplier(gm), blueMultiplier(bm), alphaMultiplier(am),
        redOffset(ro), greenOffset(go), blueOffset(bo), alphaOffset(ao) {}

  // The RGB of the offsets.
  std::uint32_t get_color() const;
  // Zeroes the colour multipliers and puts the RGB into the offsets; alpha is left alone.
  void set_color(std::uint32_t rgb);

  // Combines so that applying the result equals applying `second` first, then this.
  void concat(const ColorTransform& second);

  bool isIdentity() const;
  // Applies the transform to one ARGB colour.
  std::uint32_t apply(std::uint32_t argb) const;

  bool operator==(const ColorTransform& o) const = default;
};

}  // namespace platform::geom
