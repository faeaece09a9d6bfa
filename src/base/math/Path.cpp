/*
 * Samples chains of quadratic curves into points and offsets points or whole nodes sideways. The
 * sampling and extruding work is done on plain vectors in segmentCurveInto and extrudeInto;
 * segmentCurve and extrudeVectPath wrap these and hand out shared points. A sideways move takes a
 * direction along the path, normalizes it, turns it with flip and scales it by the width.
 */
#include "base/math/Path.hpp"

#include <cmath>

#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace math {

Path::Path(std::int32_t count) {
  if (count < 0) count = 0;
  nodes.reserve(static_cast<std::size_t>(count));
  for (std::int32_t k = 0; k < count; ++k)
    nodes.push_back(PathNode{std::make_shared<Vector2D>(), std::make_shared<Vector2D>()});
}

std::shared_ptr<Vector2D> Path::quadraticBezier(const Vector2D& start, const Vector2D& end, const Vector2D& control,
                                                double t) {
  double a = (1 - t) * (1 - t);
  double b = (2 - 2 * t) * t;
  double c = t * t;
  return std::make_shared<Vector2D>(a * start.x + b * control.x + c * end.x, a * start.y + b * control.y + c * end.y);
}

// Out is cleared before the checks, so a refused count or an empty list leaves it empty. The
// control of the last node is not used, since no segment starts there.
void Path::segmentCurveInto(double segments, const std::vector<PathNode>& list, std::vector<Vector2D>& out) {
  out.clear();
  // Far more samples than any outline needs would only exhaust memory.
  static constexpr double kMaxSegments = 1e5;
  // The negated comparison also catches NaN, for which every ordered comparison is false.
  if (!(segments > 0) || segments > kMaxSegments) {
    TRACE("ERROR - segmentCurve needs a positive number of segments up to 100000, got " +
          platform::system::num::numberToString(segments));
    return;
  }
  if (list.empty()) return;
  double step = 1 / segments;
  for (std::size_t k = 0; k + 1 < list.size(); ++k) {
    const Vector2D& start = *list[k].position;
    const Vector2D& control = *list[k].control;
    // With 4 segments the step 0.25 is exact and gives 4 samples per curve. With 10, ten additions
    // of 0.1 end just below 1, so an eleventh sample falls almost on the end point.
    const Vector2D& end = *list[k + 1].position;
    // t grows by repeated addition, as the outline's sample count depends on those rounded sums.
    for (double t = 0; t < 1; t += step) {
      const double a = (1 - t) * (1 - t), b = (2 - 2 * t) * t, c = t * t;
      out.emplace_back(a * start.x + b * control.x + c * end.x, a * start.y + b * control.y + c * end.y);
    }
  }
  out.push_back(*list.back().position);
}

Path::Points Path::segmentCurve(double segments, const std::vector<PathNode>& list) {
  std::vector<Vector2D> samples;
  segmentCurveInto(segments, list, samples);
  Points out;
  if (samples.empty()) return out;
  out.reserve(samples.size());
  // The last sample is left out here because the node's own shared position takes its place, so
  // moving that node later also moves the end of the result.
  for (std::size_t i = 0; i + 1 < samples.size(); ++i) out.push_back(std::make_shared<Vector2D>(samples[i]));
  out.push_back(list.back().position);  // the last node itself
  return out;
}

std::shared_ptr<Vector2D> Path::vectTo(const Vector2D& from, const Vector2D& to) {
  return std::make_shared<Vector2D>(to.x - from.x, to.y - from.y);
}

void Path::flip(Vector2D& v) {
  double x = v.x;
  v.x = v.y;
  v.y = -x;
}

// Out is cleared first, so it must not be the same vector as points.
void Path::extrudeInto(const std::vector<Vector2D>& points, double width, std::vector<Vector2D>& out) {
  out.clear();
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i) {
    // The later part of the path looks back instead of ahead: with 5 points, indexes 3 and 4 use
    // their predecessor.
    bool back = static_cast<double>(i) > static_cast<double>(n) / 2;
    // A point without the neighbour its half asks for uses the other one; a lone point has no direction.
    if (back && i == 0) back = false;
    if (!back && i + 1 >= n && i > 0) back = true;
    Vector2D d;
    if (back)
      d = Vector2D(points[i - 1].x - points[i].x, points[i - 1].y - points[i].y);
    else if (i + 1 < n)
      d = Vector2D(points[i + 1].x - points[i].x, points[i + 1].y - points[i].y);
    // Looking back reverses the direction, and the negated width cancels that. Along +x, the
    // forward (1, 0) flips to (0, -1) and the backward (-1, 0) to (0, 1), yet both move the point
    // by -width in y.
    const double w = back ? -width : width;
    d.normalize();
    flip(d);
    out.emplace_back(d.x * w + points[i].x, d.y * w + points[i].y);
  }
}

void Path::extrudeVectPath(const Points& points, double width, Points& out) {
  std::vector<Vector2D> plain;
  plain.reserve(points.size());
  // All points are copied before out is written, so both may be the same list. Slots of out get
  // new objects, and entries beyond the number of points stay.
  for (const auto& point : points) plain.push_back(*point);
  std::vector<Vector2D> moved;
  extrudeInto(plain, width, moved);
  for (std::size_t i = 0; i < moved.size(); ++i) {
    auto d = std::make_shared<Vector2D>(moved[i]);
    if (i < out.size())
      out[i] = d;
    else
      out.push_back(d);
  }
}

std::vector<PathNode> Path::extrude(double width) const {
  std::vector<PathNode> out;
  const std::size_t n = nodes.size();
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Vector2D& p = *nodes[i].position;
    const Vector2D& c = *nodes[i].control;
    Vector2D d1, d2;
    if (i == 0) {
      d1 = Vector2D(c.x - p.x, c.y - p.y);
    } else if (i == n - 1) {
      d1 = Vector2D(p.x - nodes[i - 1].control->x, p.y - nodes[i - 1].control->y);
    } else {
      const Vector2D& cp = *nodes[i - 1].control;
      // p cancels out, so the direction at an inner node runs from the previous control to its own
      // control.
      d1 = Vector2D((c.x - p.x) + (p.x - cp.x), (c.y - p.y) + (p.y - cp.y));
    }
    // A control moves along the normal of the chord to the next node; the last node reuses the
    // chord that leads to it. A lone node has no chord, so its control keeps its place.
    if (i + 1 < n)
      d2 = Vector2D(nodes[i + 1].position->x - p.x, nodes[i + 1].position->y - p.y);
    else if (i > 0)
      d2 = Vector2D(p.x - nodes[i - 1].position->x, p.y - nodes[i - 1].position->y);
    d1.normalize();
    d2.normalize();
    flip(d1);
    flip(d2);
    out.push_back(PathNode{std::make_shared<Vector2D>(d1.x * width + p.x, d1.y * width + p.y),
                           std::make_shared<Vector2D>(d2.x * width + c.x, d2.y * width + c.y)});
  }
  return out;
}

}  // namespace math
