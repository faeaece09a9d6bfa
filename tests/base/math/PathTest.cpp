/*
 * Checks the geometry of Path: sampling quadratic curves into points, and moving a path sideways
 * by a distance. Points are shared pointers, so the tests also establish which results are new
 * vectors and which are the path's own. The sideways moves share one convention: a direction (x,
 * y) has the normal (y, -x), so a path running along +x moves towards negative y for a positive
 * distance.
 */
#include "base/math/Path.hpp"

#include <gtest/gtest.h>

#include "platform/system/Trace.hpp"

namespace {

using math::Path;
using math::Vector2D;

// ASSERT_TRUE leaves this helper only, not the calling test; it keeps a null pointer from being
// dereferenced on the next lines.
void expectAt(const std::shared_ptr<Vector2D>& v, double x, double y) {
  ASSERT_TRUE(v);
  EXPECT_DOUBLE_EQ(v->x, x);
  EXPECT_DOUBLE_EQ(v->y, y);
}

// Positions and controls all lie on the x axis, so a sideways move shows up in y alone.
Path twoNodes() {
  Path p(2);
  p.nodes[0].position->reset(0, 0);
  p.nodes[0].control->reset(10, 0);
  p.nodes[1].position->reset(20, 0);
  p.nodes[1].control->reset(30, 0);
  return p;
}

TEST(Path, QuadraticBezier) {
  Vector2D s(0, 0), e(2, 0), c(1, 2);
  expectAt(Path::quadraticBezier(s, e, c, 0), 0, 0);
  expectAt(Path::quadraticBezier(s, e, c, 1), 2, 0);
  // Halfway, the weights are 1/4 start, 1/2 control and 1/4 end: x = 0 + 0.5 + 0.5 = 1 and y = 0.5
  // * 2 = 1. The control point is passed last.
  expectAt(Path::quadraticBezier(s, e, c, 0.5), 1, 1);
}

TEST(Path, SegmentCurveCounts) {
  Path six(6);
  // Six nodes make five segments: 5 * 12 samples plus the final node give 61.
  EXPECT_EQ(Path::segmentCurve(12, six.nodes).size(), 61u);

  Path two = twoNodes();
  auto points = Path::segmentCurve(two.nodes);  // default 10 gives 11 samples per segment
  ASSERT_EQ(points.size(), 12u);
  EXPECT_EQ(points.back(), two.nodes[1].position);  // the node's own vector
  EXPECT_NE(points.front(), two.nodes[0].position);
  // Ten additions of 0.1 give 0.9999999999999999 in doubles, still below 1, so an eleventh sample
  // falls just short of the end.
  EXPECT_DOUBLE_EQ(points[10]->x, Path::quadraticBezier(*two.nodes[0].position, *two.nodes[1].position,
                                                        *two.nodes[0].control, 0.9999999999999999)
                                      ->x);
  // Whether a segment gets the extra sample depends on how 1/s rounds when summed: 6 and 7 stay
  // below 1, the counts in the next loop do not.
  for (double s : {6.0, 7.0}) EXPECT_EQ(Path::segmentCurve(s, two.nodes).size(), static_cast<std::size_t>(s) + 2);
  for (double s : {1.0, 5.0, 8.0, 9.0, 11.0, 12.0})
    EXPECT_EQ(Path::segmentCurve(s, two.nodes).size(), static_cast<std::size_t>(s) + 1);

  Path one(1);
  auto single = Path::segmentCurve(12, one.nodes);
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0], one.nodes[0].position);
}

TEST(Path, SegmentCurveRefusesBadCounts) {
  platform::system::TraceCapture cap;
  Path two = twoNodes();
  EXPECT_TRUE(Path::segmentCurve(0, two.nodes).empty());
  EXPECT_TRUE(Path::segmentCurve(-3, two.nodes).empty());  // would never end
  EXPECT_TRUE(cap.contains("segmentCurve needs a positive number of segments"));
  EXPECT_TRUE(Path::segmentCurve(10, {}).empty());
}

TEST(Path, FlipAndVectTo) {
  Vector2D a(1, 0), b(0, 1);
  // Path::flip turns (x, y) into (y, -x) in place. Vector2D::flip is different: it negates both
  // components.
  Path::flip(a);
  Path::flip(b);
  EXPECT_TRUE(a.equals(Vector2D(0, -1)));
  EXPECT_TRUE(b.equals(Vector2D(1, 0)));
  Vector2D from(1, 2), to(4, 6);
  expectAt(Path::vectTo(from, to), 3, 4);
  EXPECT_TRUE(from.equals(Vector2D(1, 2)));
}

TEST(Path, ExtrudeVectPath) {
  Path::Points points = {std::make_shared<Vector2D>(0, 0), std::make_shared<Vector2D>(10, 0),
                         std::make_shared<Vector2D>(20, 0)};
  auto keep = std::make_shared<Vector2D>(99, 99);
  // Larger than the input on purpose: null slots are filled, and the slot past the last point must
  // stay untouched.
  Path::Points out = {nullptr, nullptr, nullptr, keep};
  Path::extrudeVectPath(points, 5, out);
  expectAt(out[0], 0, -5);
  expectAt(out[1], 10, -5);
  expectAt(out[2], 20, -5);
  EXPECT_EQ(out[3], keep);

  Path::Points grown;
  // A negative distance moves to the other side, and an empty output list grows to the size of the
  // input.
  Path::extrudeVectPath(points, -5, grown);
  ASSERT_EQ(grown.size(), 3u);
  expectAt(grown[2], 20, 5);

  // Short inputs have no neighbour on one side: no crash, same side as the rest.
  Path::Points pair(points.begin(), points.begin() + 2), edge;
  Path::extrudeVectPath(pair, 5, edge);
  expectAt(edge[1], 10, -5);
  // A single point has no direction, hence no normal, and comes out where it was.
  Path::Points lone = {points[0]}, still;
  Path::extrudeVectPath(lone, 5, still);
  expectAt(still[0], 0, 0);
}

TEST(Path, Extrude) {
  Path p = twoNodes();
  auto out = p.extrude(3);
  ASSERT_EQ(out.size(), 2u);
  expectAt(out[0].position, 0, -3);
  expectAt(out[1].position, 20, -3);
  expectAt(out[0].control, 10, -3);
  expectAt(out[1].control, 30, -3);
  expectAt(p.nodes[0].position, 0, 0);  // the path stays

  // Interior nodes move along the normal of the line between the neighbouring control points.
  Path three(3);
  // The controls (0, 10) and (10, 10) on either side of the middle node run along +x, so its
  // normal is (0, -1) and (5, 5) moves to (5, 4).
  three.nodes[0].control->reset(0, 10);
  three.nodes[1].position->reset(5, 5);
  three.nodes[1].control->reset(10, 10);
  three.nodes[2].position->reset(20, 0);
  auto mid = three.extrude(1)[1].position;
  expectAt(mid, 5 + 0, 5 - 1);

  EXPECT_EQ(Path(1).extrude(2).size(), 1u);
  EXPECT_TRUE(Path(0).extrude(2).empty());
}

}  // namespace
