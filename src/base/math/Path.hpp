#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/Vector2D.hpp"

namespace math {

// A point on a curve and the control point of the segment that starts there.
struct PathNode {
  std::shared_ptr<Vector2D> position;
  std::shared_ptr<Vector2D> control;
};

// A chain of quadratic Bézier segments (segment k runs from node k to node k+1, bending toward node k's
// control), sampled into points and pushed sideways into outlines.
class Path {
 public:
  using Points = std::vector<std::shared_ptr<Vector2D>>;

  // count nodes, each with its own (0, 0) position and control.
  explicit Path(std::int32_t count);

  // (1-t)²·start + 2(1-t)t·control + t²·end; note the argument order.
  static std::shared_ptr<Vector2D> quadraticBezier(const Vector2D& start, const Vector2D& end, const Vector2D& control,
                                                   double t);
  // Samples every segment of `list` at t = 0, step, 2·step, … below 1 (step = 1 / segments), then adds the last
  // node's position itself. Segments that are not a positive count give an empty list, traced.
  static Points segmentCurve(double segments, const std::vector<PathNode>& list);
  static Points segmentCurve(const std::vector<PathNode>& list) { return segmentCurve(10, list); }
  static std::shared_ptr<Vector2D> vectTo(const Vector2D& from, const Vector2D& to);
  // A quarter turn in place: (x, y) becomes (y, -x).
  static void flip(Vector2D& v);
  // out[i] = points[i] moved by width along the normal of the path there; out grows as needed.
  static void extrudeVectPath(const Points& points, double width, Points& out);
  // The two above on plain points, into storage the caller keeps: once it has grown, nothing is allocated
  // (the editor samples and extrudes every link on every redraw). `out` is replaced.
  static void segmentCurveInto(double segments, const std::vector<PathNode>& list, std::vector<Vector2D>& out);
  static void extrudeInto(const std::vector<Vector2D>& points, double width, std::vector<Vector2D>& out);
  // New nodes: every position and control pushed sideways by width. The path stays.
  std::vector<PathNode> extrude(double width) const;

  std::vector<PathNode> nodes;
};

}  // namespace math
