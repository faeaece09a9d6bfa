#pragma once
// A simple polygon as a list of vertices (pixels, y down), with the clean-up steps that turn traced outlines into
// collider pieces.
#include <vector>

#include "platform/physics/Vec2.hpp"

namespace platform::physics {

class GeomPoly {
 public:
  GeomPoly() = default;
  // A closing copy of the first vertex at the end is dropped.
  explicit GeomPoly(std::vector<Vec2> vertices);

  const std::vector<Vec2>& get_vertices() const { return verts_; }
  std::size_t size() const { return verts_.size(); }
  bool empty() const { return verts_.empty(); }

  // Area enclosed, always positive.
  double area() const;
  // Whether the vertices turn clockwise as drawn on screen (y down).
  bool isClockwise() const;
  bool isConvex() const;
  // Fewer than 3 vertices, or no area.
  bool isDegenerate() const;
  // No two edges cross or touch except neighbours at their shared vertex.
  bool isSimple() const;
  bool contains(Vec2 point) const;

  // Douglas-Peucker simplification of the closed outline to within epsilon pixels. The result can be degenerate
  // for a small outline. A NaN or negative epsilon, or a polygon with non-finite vertices, is refused
  // (PhysicsError).
  GeomPoly simplify(double epsilon) const;

  // Convex pieces that together cover the polygon exactly (to a ten-thousandth of a pixel), each without repeated
  // or collinear vertices, all in the same winding as this polygon. A degenerate, self-intersecting or too large
  // (over 2000 vertices) polygon is refused (PhysicsError). The flag of the original interface is accepted and
  // makes no difference.
  std::vector<GeomPoly> convexDecomposition(bool delaunay = false) const;

 private:
  std::vector<Vec2> verts_;
};

}  // namespace platform::physics
