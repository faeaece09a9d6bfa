#pragma once
#include <cstdint>

namespace math {

// Numeric helpers without branches or library calls, and numeric constants.
class Fast {
 public:
  static constexpr double E = 2.718281828459045;
  static constexpr double LN2 = 0.6931471805599453;
  static constexpr double LN10 = 2.302585092994046;
  static constexpr double LOG2E = 1.4426950408889634;
  static constexpr double LOG10E = 0.43429448190325176;
  static constexpr double PI = 3.141592653589793;
  static constexpr double SQRT1_2 = 0.7071067811865476;
  static constexpr double SQRT2 = 1.4142135623730951;
  // INT_MIN and INT_MAX are C macros, so these two carry a suffix.
  static constexpr std::int32_t INT_MIN_VALUE = -2147483647 - 1;
  static constexpr std::int32_t INT_MAX_VALUE = 2147483647;
  // Rounded values, not the exact double limits.
  static constexpr double FLOAT_MAX = 1.79769313486231e+308;
  static constexpr double FLOAT_MIN = -FLOAT_MAX;

  static std::int32_t max_Int(std::int32_t a, std::int32_t b) { return b < a ? a : b; }
  static std::int32_t min_Int(std::int32_t a, std::int32_t b) { return a < b ? a : b; }
  // A NaN on either side gives b.
  static double max_Float(double a, double b) { return a > b ? a : b; }
  // INT_MIN_VALUE maps to itself.
  static std::int32_t fastAbs(std::int32_t a);
  // Truncation toward zero (not a floor): -1.5 gives -1.
  static std::int32_t fastFloor(double x);
  static double toRadians(double d) { return d * 3.141592653589793 / 180; }
  static double toDegrees(double r) { return r * 180 / 3.141592653589793; }
  // -1, 1, or 0 for 0, -0 and NaN.
  static std::int32_t sign(double x) { return x < 0 ? -1 : (x > 0 ? 1 : 0); }
  // |a - b| <= tolerance; false when anything is NaN.
  static bool similar(double a, double b, double tolerance);
};

}  // namespace math
