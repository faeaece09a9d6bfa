/*
 * Traces regions out of scalar fields and cuts the resulting outlines into convex pieces, checking
 * shape, area and winding on the way. A bitmap or a lambda supplies a field that is negative
 * inside; marching squares turns it into outlines, which are then simplified and decomposed. Area
 * totals are the main evidence, since a gap or an overlap between pieces shifts the sum. Refused
 * input is expected to surface as an exception from the call itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "Fixtures.hpp"
#include "platform/physics/GeomPoly.hpp"
#include "platform/physics/MarchingSquares.hpp"
#include "platform/physics/PhysicsError.hpp"

using namespace physics_test;

namespace {

// An alpha bitmap sampled the way traced colliders sample sprites: threshold − alpha at whole-pixel corners,
// bilinear in between, the nearest cell extended outside.
struct AlphaBitmap {
  int w, h;
  std::vector<int> alpha;
  AlphaBitmap(int w_, int h_) : w(w_), h(h_), alpha(static_cast<std::size_t>(w_ * h_), 0) {}
  // The range is half-open, so x1 and y1 stay empty. Nothing is clipped: the caller keeps the
  // rectangle within 0..w and 0..h.
  void fill(int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) alpha[static_cast<std::size_t>(y * w + x)] = 255;
  }
  // Outside the bitmap alpha reads as 0, which lets a region touching the last column still find
  // an outside corner at x = w.
  double at(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0 : alpha[static_cast<std::size_t>(y * w + x)]; }
  // Negative means inside. Between an opaque corner (128 − 255 = −127) and an empty one (128) the
  // value crosses zero at 127 / 255, about 0.498 of the way.
  double iso(double x, double y) const {
    // The cell index is clamped but the fraction is not. At x = w the cell is w − 1 with fx = 1,
    // and further out fx passes 1, so the last cell's slope carries on.
    int ix = std::clamp(static_cast<int>(x), 0, w - 1), iy = std::clamp(static_cast<int>(y), 0, h - 1);
    double fx = x - ix, fy = y - iy;
    auto c = [&](int i, int j) { return 128 - at(i, j); };
    return c(ix, iy) * (1 - fx) * (1 - fy) + c(ix + 1, iy) * fx * (1 - fy) + c(ix, iy + 1) * (1 - fx) * fy +
           c(ix + 1, iy + 1) * fx * fy;
  }
  // The returned function holds a pointer to this bitmap, so the bitmap must outlive each run that
  // samples it.
  MarchingSquares::IsoFunction fn() const {
    return [this](double x, double y) { return iso(x, y); };
  }
};

bool covered(const std::vector<GeomPoly>& pieces, Vec2 p) {
  for (const auto& piece : pieces)
    if (piece.contains(p)) return true;
  return false;
}

// Adds the areas without merging the pieces, so ground covered twice counts twice and lifts the
// sum above the outline's area.
double totalArea(const std::vector<GeomPoly>& pieces) {
  double sum = 0;
  for (const auto& p : pieces) sum += p.area();
  return sum;
}

TEST(Tracing, LShapedRegionGivesConvexPiecesThatCoverIt) {
  AlphaBitmap bmp(32, 32);
  bmp.fill(0, 0, 10, 32);   // upright bar
  bmp.fill(0, 22, 32, 32);  // foot
  auto outlines = MarchingSquares::run(bmp.fn(), AABB(0, 0, 32, 32), {4, 4}, 2);
  ASSERT_EQ(outlines.size(), 1u);
  EXPECT_TRUE(outlines[0].isClockwise());
  auto pieces = outlines[0].simplify(1.5).convexDecomposition(true);
  ASSERT_GE(pieces.size(), 2u);
  for (const auto& p : pieces) {
    EXPECT_TRUE(p.isConvex());
    for (Vec2 v : p.get_vertices()) {
      EXPECT_GE(v.x, 0);
      EXPECT_LE(v.x, 32);
      EXPECT_GE(v.y, 0);
      EXPECT_LE(v.y, 32);
    }
  }
  // The pieces fill the L and leave its notch empty (3 px clear of the outline, which marching squares rounds
  // off at the corners by up to a cell).
  for (double x = 0.5; x < 32; x += 1)
    for (double y = 0.5; y < 32; y += 1) {
      // Samples are pixel centres. The bar spans x 0..10 and the foot y 22..32, so 3 px inside
      // gives x 3..7 and y 25..29; 3 px outside the notch corner gives x > 13 and y < 19. Samples
      // between the two bands are not judged.
      bool inL = (x > 3 && x < 7 && y > 3 && y < 29) || (x > 3 && x < 28 && y > 25 && y < 29);
      bool outL = x > 13 && y < 19;
      if (inL) {
        EXPECT_TRUE(covered(pieces, {x, y})) << x << "," << y;
      } else if (outL) {
        EXPECT_FALSE(covered(pieces, {x, y})) << x << "," << y;
      }
    }
  // The bar is 320 and the part of the foot beyond it 220, so 540 in total, with 27 allowed for
  // rounded corners.
  double lArea = 10 * 32 + 22 * 10;
  EXPECT_NEAR(totalArea(pieces), lArea, lArea * 0.05);
  EXPECT_NEAR(totalArea(pieces), outlines[0].simplify(1.5).area(), 1e-3);  // no overlap between pieces

  // The pieces become the shapes of one body.
  auto body = std::make_shared<Body>();
  for (const auto& p : pieces) body->addShape(std::make_shared<Polygon>(p));
  // With the default material, mass is area over 1000, so the L weighs about 0.54. An overlap
  // between shapes would be weighed twice.
  EXPECT_NEAR(body->get_mass(), totalArea(pieces) / 1000, 1e-6);
}

TEST(Tracing, RegionsClosedAlongTheBordersSeparateIslandsAndFilledHoles) {
  // A field negative everywhere has no edge of its own, so the outline can come only from the
  // bounds, here x 2..10 and y 3..11.
  auto everywhere = [](double, double) { return -1.0; };
  auto one = MarchingSquares::run(everywhere, AABB(2, 3, 8, 8));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_NEAR(one[0].area(), 64, 1e-9);  // closed along the bounds
  for (Vec2 v : one[0].get_vertices()) EXPECT_TRUE(v.x == 2 || v.x == 10 || v.y == 3 || v.y == 11);

  AlphaBitmap islands(40, 20);
  islands.fill(2, 2, 12, 12);
  islands.fill(24, 4, 36, 16);
  EXPECT_EQ(MarchingSquares::run(islands.fn(), AABB(0, 0, 40, 20)).size(), 2u);

  AlphaBitmap ring(40, 40);
  ring.fill(4, 4, 36, 36);
  // Punches a 12 by 12 hole in the middle. The trace still yields one outline, and the hole's
  // centre counts as contained, because holes are not reported separately.
  for (int y = 14; y < 26; ++y)
    for (int x = 14; x < 26; ++x) ring.alpha[static_cast<std::size_t>(y * 40 + x)] = 0;
  auto outer = MarchingSquares::run(ring.fn(), AABB(0, 0, 40, 40));
  ASSERT_EQ(outer.size(), 1u);
  EXPECT_TRUE(outer[0].contains({20, 20}));

  AlphaBitmap empty(8, 8);
  EXPECT_TRUE(MarchingSquares::run(empty.fn(), AABB(0, 0, 8, 8)).empty());
}

TEST(Tracing, QualityRefinesTheOutlineTowardsTheTrueEdge) {
  // A disc of radius 10 in cells of 8: bisection steps move the outline's points onto the circle.
  auto disc = [](double x, double y) { return std::hypot(x - 16, y - 16) - 10; };
  // Returns the largest distance of a vertex from the circle. A fatal assertion needs a void
  // function, so the count is checked with EXPECT, and at(0) throws if no outline came back.
  auto worst = [&](int quality) {
    double w = 0;
    auto outlines = MarchingSquares::run(disc, AABB(0, 0, 32, 32), {8, 8}, quality);
    EXPECT_EQ(outlines.size(), 1u);
    for (Vec2 v : outlines.at(0).get_vertices())
      w = std::max(w, std::abs(std::hypot(v.x - 16, v.y - 16) - 10));
    return w;
  };
  EXPECT_GT(worst(0), 0.2);
  EXPECT_LT(worst(6), 0.01);
}

TEST(Tracing, BadArgumentsAndIsoErrors) {
  auto iso = [](double, double) { return -1.0; };
  EXPECT_THROW(MarchingSquares::run(iso, AABB(0, 0, 0, 10)), PhysicsError);
  EXPECT_THROW(MarchingSquares::run(iso, AABB(0, 0, 10, 10), {0, 4}), PhysicsError);
  // One-pixel cells over this area would mean 1e12 of them, so the request is refused before
  // sampling.
  EXPECT_THROW(MarchingSquares::run(iso, AABB(0, 0, 1e6, 1e6), {1, 1}), PhysicsError);
  EXPECT_THROW(MarchingSquares::run(nullptr, AABB(0, 0, 10, 10)), PhysicsError);
  int calls = 0;
  auto failing = [&](double, double) -> double {
    // Fails on the tenth sample, midway through the trace. The error has to come out of run as
    // thrown, not as an empty result.
    if (++calls == 10) throw std::runtime_error("bitmap gone");
    return -1.0;
  };
  EXPECT_THROW(MarchingSquares::run(failing, AABB(0, 0, 40, 40)), std::runtime_error);
  auto nan = [](double, double) { return std::nan(""); };
  EXPECT_TRUE(MarchingSquares::run(nan, AABB(0, 0, 10, 10)).empty());  // unreadable counts as outside
}

TEST(Polygons, DecompositionRefusesDegenerateAndSelfCrossingOutlines) {
  // Two points, three points on one line, and an outline whose edge from (10,10) to (5,-5) cuts
  // the bottom edge at x of about 6.67.
  struct Case {
    std::vector<Vec2> verts;
    const char* message;
  } cases[] = {
      {{{0, 0}, {1, 0}}, "Error: Cannot decompose a degenerate polygon"},
      {{{0, 0}, {5, 0}, {10, 0}}, "Error: Cannot decompose a degenerate polygon"},
      {{{0, 0}, {10, 0}, {10, 10}, {5, -5}, {0, 10}}, "Error: Cannot decompose a self-intersecting polygon"},
  };
  for (const auto& c : cases) {
    try {
      GeomPoly(c.verts).convexDecomposition();
      ADD_FAILURE() << c.message;
    } catch (const PhysicsError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_THROW(GeomPoly({{0, 0}, {1, 0}, {0, 1}}).simplify(std::nan("")), PhysicsError);
}

TEST(Polygons, PiecesAreCleanAndKeepTheWinding) {
  // A counter-clockwise U with extra points along straight edges.
  GeomPoly u({{0, 0}, {0, 5}, {0, 10}, {30, 10}, {30, 0}, {20, 0}, {20, 5}, {10, 5}, {10, 0}, {5, 0}});
  ASSERT_FALSE(u.isClockwise());
  auto pieces = u.convexDecomposition();
  ASSERT_GE(pieces.size(), 2u);
  for (const auto& p : pieces) {
    EXPECT_FALSE(p.isClockwise());
    EXPECT_TRUE(p.isConvex());
    auto& v = p.get_vertices();
    for (std::size_t i = 0; i < v.size(); ++i) {
      // Neighbours wrap around the ends of the list. The cross product of the two edges meeting at
      // b is zero when b lies on a straight line, as (0,5) does in the input.
      Vec2 a = v[(i + v.size() - 1) % v.size()], b = v[i], c = v[(i + 1) % v.size()];
      EXPECT_GT(std::abs((b - a).cross(c - b)), 1e-9) << "collinear vertex kept";
    }
  }
  EXPECT_NEAR(totalArea(pieces), u.area(), 1e-6);
}

TEST(Polygons, RandomOutlinesNeverBreakTheDecomposition) {
  // The fixed seed repeats the same outlines on each run with a given standard library, so a
  // reported round can be replayed.
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> radius(2, 30), jitter(-50, 50);
  for (int round = 0; round < 300; ++round) {
    // Star-shaped, so simple, with many notches.
    int n = 3 + round % 40;
    // Takes 3 to 42 vertices, with the angle rising by an equal share of the turn and a new radius
    // for each.
    std::vector<Vec2> star;
    for (int i = 0; i < n; ++i) {
      double a = 2 * M_PI * i / n;
      double r = radius(rng);
      star.push_back({r * std::cos(a), r * std::sin(a)});
    }
    GeomPoly poly(star);
    auto pieces = poly.convexDecomposition();
    EXPECT_NEAR(totalArea(pieces), poly.area(), 1e-3 + poly.area() * 1e-9) << round;
    auto simple = poly.simplify(1.5);
    // Simplifying can flatten a small outline or make its edges cross. Those results are skipped,
    // since decomposition would throw on them and end the test.
    if (!simple.isDegenerate() && simple.isSimple()) simple.convexDecomposition();
    // Arbitrary point soup: refused or decomposed, never a crash.
    std::vector<Vec2> soup;
    for (int i = 0; i < 3 + round % 9; ++i) soup.push_back({jitter(rng), jitter(rng)});
    // Only PhysicsError counts as a refusal here; another exception type would escape and fail the
    // test.
    try {
      GeomPoly(soup).convexDecomposition();
    } catch (const PhysicsError&) {
    }
  }
}

}  // namespace
