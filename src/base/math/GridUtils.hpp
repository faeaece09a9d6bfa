#pragma once
#include <cstdint>

#include "platform/geom/Point.hpp"

namespace math {

// Laying items out on a grid and snapping to a step.
class GridUtils {
 public:
  // Columns ceil(sqrt n) and rows round(sqrt n): a grid that holds n items. A negative n counts as 0.
  static platform::geom::Point calcGrid(std::int32_t n);
  // Column i mod columns (sign of i) and row i / columns truncated. Zero columns: (0, 0), traced.
  static platform::geom::Point gridPos(std::int32_t i, std::int32_t columns);
  // value rounded to the nearest multiple of step (halves up). A step of 0 leaves value as it is, traced.
  static std::int32_t snapTo(std::int32_t value, std::int32_t step);
};

}  // namespace math
