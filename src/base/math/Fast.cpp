/*
 * Computes absolute value with bit operations, truncates doubles and compares them within a
 * tolerance.
 */
#include "base/math/Fast.hpp"

#include <cmath>

#include "platform/system/Num.hpp"

namespace math {

std::int32_t Fast::fastAbs(std::int32_t a) {
  // All ones for a negative a, else zero: -5 becomes 4, and subtracting the mask adds 1.
  std::uint32_t mask = static_cast<std::uint32_t>(a >> 31);
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(a) ^ mask) - mask);
}

std::int32_t Fast::fastFloor(double x) { return platform::system::num::toInt(x); }

bool Fast::similar(double a, double b, double tolerance) { return std::abs(a - b) <= tolerance; }

}  // namespace math
