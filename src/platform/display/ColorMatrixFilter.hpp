#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display/BitmapFilter.hpp"

namespace platform::display {

// A 4 × 5 colour matrix, row by row (red, green, blue, alpha); the fifth column is an offset in
// 0–255 units. Applied to unpremultiplied channels, each result clamped to 0–255.
class ColorMatrixFilter : public BitmapFilter {
 public:
  using Matrix = std::array<double, 20>;

  // The identity when the list is empty; a short list is padded with zeros, extra values are ignored.
  explicit ColorMatrixFilter(const std::vector<double>& matrix = {});

  std::shared_ptr<BitmapFilter> clone() const override { return std::make_shared<ColorMatrixFilter>(*this); }

  std::vector<double> get_matrix() const { return {matrix_.begin(), matrix_.end()}; }
  void set_matrix(const std::vector<double>& matrix);

  // One ARGB pixel through the matrix.
  std::uint32_t apply(std::uint32_t argb) const;

 private:
  Matrix matrix_{};
};

}  // namespace platform::display
