/*
 * Recolours one pixel at a time with a row-by-row matrix of four rows by five columns, giving red,
 * green, blue and alpha.
 */
#include "platform/display/ColorMatrixFilter.hpp"

#include <algorithm>
#include <cmath>

namespace platform::display {

ColorMatrixFilter::ColorMatrixFilter(const std::vector<double>& matrix) { set_matrix(matrix); }

void ColorMatrixFilter::set_matrix(const std::vector<double>& matrix) {
  // Zeroing first means a list that is too short leaves its remaining entries at 0, not at
  // identity.
  matrix_.fill(0);
  if (matrix.empty()) {
    // Entry row * 5 + column: 0, 6, 12 and 18 form the diagonal, so colours pass unchanged.
    matrix_[0] = matrix_[6] = matrix_[12] = matrix_[18] = 1;
    return;
  }
  for (std::size_t i = 0; i < matrix_.size() && i < matrix.size(); ++i)
    matrix_[i] = std::isfinite(matrix[i]) ? matrix[i] : 0;
}

std::uint32_t ColorMatrixFilter::apply(std::uint32_t argb) const {
  const double in[4] = {double((argb >> 16) & 0xFF), double((argb >> 8) & 0xFF), double(argb & 0xFF),
                        double(argb >> 24)};
  std::uint32_t out[4];
  for (int row = 0; row < 4; ++row) {
    const double* m = &matrix_[static_cast<std::size_t>(row) * 5];
    // The fifth column is an offset added in 0..255 channel units.
    double v = m[0] * in[0] + m[1] * in[1] + m[2] * in[2] + m[3] * in[3] + m[4];
    // Clamping precedes rounding, so 300 gives 255 and 127.5 gives 128.
    out[row] = static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 255.0)));
  }
  return (out[3] << 24) | (out[0] << 16) | (out[1] << 8) | out[2];
}

}  // namespace platform::display
