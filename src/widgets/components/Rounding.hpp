#pragma once
// The kit's rounding: floor(x + 0.5), so halves go up also below zero (-2.5 gives -2). The rounded figure
// passes through a 32-bit integer; from ±2^31 on it would wrap, so such a number is kept unrounded instead.
#include <cmath>

namespace com::corvix::components {

// Whether a rounded figure fits the 32-bit integer it passes through (false for NaN).
inline bool roundsInInt32(double rounded) { return rounded >= -2147483648.0 && rounded < 2147483648.0; }

// `value` to a whole number of steps; unrounded where the count of steps leaves the 32-bit range.
inline double roundToStep(double value, double step) {
  const double r = std::floor(value / step + 0.5);
  return roundsInInt32(r) ? r * step : value;
}

// `value` to `places` decimals; unrounded where the scaled number leaves the 32-bit range, or where the
// places are so many either way that the scale itself is no finite, non-zero number.
inline double roundToDecimals(double value, int places) {
  const double mult = std::pow(10.0, places);
  if (!(mult > 0) || !std::isfinite(mult)) return value;
  const double r = std::floor(value * mult + 0.5);
  return roundsInInt32(r) ? r / mult : value;
}

}  // namespace com::corvix::components
