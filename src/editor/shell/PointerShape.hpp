#pragma once
// What a tutorial pointer rings, relative to its target: a circle (h 0, radius in w) or a rectangle from its
// top-left corner. The base shape tests nothing: a rectangle pointer lets every click through.
#include <cstdint>

namespace ui {

class PointerShape {
 public:
  PointerShape(std::int32_t x_, std::int32_t y_, std::int32_t w_, std::int32_t h_ = 0) : x(x_), y(y_), w(w_), h(h_) {}
  virtual ~PointerShape() = default;

  virtual bool contains(std::int32_t, std::int32_t) const { return true; }
  bool isCircle() const { return h == 0; }

  std::int32_t x;
  std::int32_t y;
  std::int32_t w;
  std::int32_t h;
};

}  // namespace ui
