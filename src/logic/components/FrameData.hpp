#pragma once
// One entity's latch in a Point At block: the x and y that arrived in one logic frame.
#include <cstdint>
#include <optional>

namespace logic::components {

struct FrameData {
  std::int32_t _frame = 0;
  std::optional<double> x;  // none: no x arrived in this frame
  std::optional<double> y;

  std::int32_t get_frame() const { return _frame; }
  // Moving to another frame empties the latch; the same frame keeps it.
  std::int32_t set_frame(std::int32_t f) {
    if (f == _frame) return f;
    _frame = f;
    x.reset();
    y.reset();
    return f;
  }
  bool get_ready() const { return x && y; }
};

}  // namespace logic::components
