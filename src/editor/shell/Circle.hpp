#pragma once
// A ringed circle that admits only the clicks strictly inside it: the rim itself is outside.
#include <cmath>
#include <cstdint>

#include "editor/shell/PointerShape.hpp"

namespace ui {

class Circle : public PointerShape {
 public:
  Circle(std::int32_t x_, std::int32_t y_, std::int32_t r) : PointerShape(x_, y_, r) {}

  bool contains(std::int32_t px, std::int32_t py) const override {
    return std::hypot(static_cast<double>(px) - x, static_cast<double>(py) - y) < w;
  }
};

}  // namespace ui
