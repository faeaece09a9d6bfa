#pragma once
// One entity's latch in a Logic Gate: the whole numbers that reached inputs "a" and "b" in one logic frame.
#include <cstdint>
#include <optional>

namespace logic::logic {

struct FrameData {
  std::int32_t _frame = 0;
  std::optional<std::int32_t> a;  // none: nothing reached "a" in this frame
  std::optional<std::int32_t> b;

  std::int32_t get_frame() const { return _frame; }
  // Moving to another frame empties the latch; the same frame keeps it.
  std::int32_t set_frame(std::int32_t f) {
    if (f == _frame) return f;
    _frame = f;
    a.reset();
    b.reset();
    return f;
  }
  bool aOn() const { return a && *a != 0; }
  bool bOn() const { return b && *b != 0; }
  bool aOff() const { return !aOn(); }
  bool bOff() const { return !bOn(); }
  bool get_hasBoth() const { return a && b; }
};

}  // namespace logic::logic
