/*
 * Computes grid sizes, cell positions and snapped values in doubles, then brings them to 32-bit
 * integers.
 */
#include "base/math/GridUtils.hpp"

#include <cmath>
#include <string>

#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace math {

namespace num = platform::system::num;

namespace {
// The floor sends halves toward positive infinity: 2.5 gives 3, but -2.5 gives -2.
std::int32_t roundHalfUp(double x) { return num::toInt(std::floor(x + 0.5)); }
}  // namespace

platform::geom::Point GridUtils::calcGrid(std::int32_t n) {
  if (n < 0) n = 0;
  // For n = 5 the root is about 2.24, giving 3 columns and 2 rows.
  double root = std::sqrt(static_cast<double>(n));
  return {static_cast<double>(num::toInt(std::ceil(root))), static_cast<double>(roundHalfUp(root))};
}

platform::geom::Point GridUtils::gridPos(std::int32_t i, std::int32_t columns) {
  if (columns == 0) {
    TRACE("ERROR - gridPos needs at least one column, item " + std::to_string(i));
    return {0, 0};
  }
  return {static_cast<double>(num::mod(i, columns)),
          static_cast<double>(num::toInt(static_cast<double>(i) / static_cast<double>(columns)))};
}

std::int32_t GridUtils::snapTo(std::int32_t value, std::int32_t step) {
  if (step == 0) {
    TRACE("ERROR - snapTo needs a non-zero step, value " + std::to_string(value) + " kept");
    return value;
  }
  // With step 5, value 7 gives 1.4, so 5; value 8 gives 1.6, so 10.
  return num::mul(step, roundHalfUp(static_cast<double>(value) / static_cast<double>(step)));
}

}  // namespace math
