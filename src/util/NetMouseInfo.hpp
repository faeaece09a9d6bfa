#pragma once
// A peer's replicated pointer: the position shown for it, which eases towards the last one it reported.
#include <cstdint>

namespace util {

class NetMouseInfo {
 public:
  // Shown position and target both start at the reported point.
  NetMouseInfo(std::int32_t x, std::int32_t y, std::int32_t sx, std::int32_t sy)
      : x(x), y(y), sx(sx), sy(sy), targetX(x), targetY(y) {}

  double x = 0;  // shown position
  double y = 0;
  std::int32_t sx = 0;  // the sender's view scroll
  std::int32_t sy = 0;
  double targetX = 0;  // last reported position
  double targetY = 0;
  bool dirty = true;  // the shown position has not settled on the target yet
};

}  // namespace util
