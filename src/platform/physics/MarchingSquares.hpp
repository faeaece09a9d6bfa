#pragma once
// Outlines of the regions where an iso function is negative.
#include <functional>
#include <vector>

#include "platform/physics/GeomPoly.hpp"
#include "platform/physics/Vec2.hpp"

namespace platform::physics {

class MarchingSquares {
 public:
  using IsoFunction = std::function<double(double x, double y)>;

  // Samples iso on a grid over bounds with cells of at most cellsize (4 × 4 when not given), refines each edge
  // crossing with quality bisection steps, and returns each region's closed outer outline, clockwise on screen.
  // Everything outside bounds counts as outside, so regions touching the border are closed along it. Holes in a
  // region are not returned (the outline covers them). An exception from iso reaches the caller once the trace
  // has stopped. Bad bounds or cell size, or more than 4 million samples, are refused (PhysicsError).
  static std::vector<GeomPoly> run(const IsoFunction& iso, const AABB& bounds, Vec2 cellsize = {4, 4},
                                   int quality = 2);
};

}  // namespace platform::physics
