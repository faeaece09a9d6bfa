/*
 * Traces the outlines of the regions where a caller's function is negative. run checks its input,
 * lays a grid with a margin over the bounds and hands it to the engine's marching routine, with a
 * March as the shared state behind the callbacks. The engine reads the field through sample and
 * reports each piece of outline to segment, which sharpens both ends with refine and joins them
 * into polylines. run then keeps the closed outer loops and turns them into polygons.
 */
#include "platform/physics/MarchingSquares.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "platform/physics/Engine.hpp"
#include "platform/physics/PhysicsError.hpp"

namespace platform::physics {

namespace {

constexpr double kMaxSamples = 4.0e6;

// Lives on run's stack for one trace. iso and lines are borrowed from run, which must outlive
// every callback.
struct March {
  const MarchingSquares::IsoFunction* iso = nullptr;
  AABB bounds;
  cpBB grid{};
  unsigned long xs = 0, ys = 0;
  double xDenom = 0, yDenom = 0;
  int quality = 0;
  std::exception_ptr error;
  cpPolylineSet* lines = nullptr;

  // The grid coordinates exactly as the engine computes them, so that points on grid lines can be recognised.
  double gridX(unsigned long i) const { return cpflerp(grid.l, grid.r, static_cast<double>(i) * xDenom); }
  double gridY(unsigned long j) const { return cpflerp(grid.b, grid.t, static_cast<double>(j) * yDenom); }

  // The field with everything outside the bounds (and anything unreadable) counted as outside.
  double field(double x, double y) {
    // After a first failure the function is not called again; the rest of the grid reads as
    // outside and the march runs out quickly.
    if (error) return 1.0;
    if (x < bounds.x || x > bounds.x + bounds.width || y < bounds.y || y > bounds.y + bounds.height) return 1.0;
    try {
      double v = (*iso)(x, y);
      return std::isnan(v) ? 1.0 : v;
    } catch (...) {
      // The exception is parked here because it must not unwind through the engine's C code; run
      // rethrows it after the march returns.
      error = std::current_exception();
      return 1.0;
    }
  }

  // Moves a crossing found by the engine's linear interpolation closer to the true zero of the field along its
  // cell edge. The result depends on the edge alone, so the two cells that share an edge agree exactly and the
  // outline joins up.
  cpVect refine(cpVect p) {
    double fj = (p.y - grid.b) / ((grid.t - grid.b) * yDenom);
    double fi = (p.x - grid.l) / ((grid.r - grid.l) * xDenom);
    auto near = [](double f, unsigned long n, auto coord, double value) -> long {
      double r = std::round(f);
      if (r < 0 || r >= static_cast<double>(n)) return -1;
      // The line's coordinate is computed again and must match exactly. A point merely close to a
      // line gives -1, as does an index off the grid.
      return coord(static_cast<unsigned long>(r)) == value ? static_cast<long>(r) : -1;
    };
    long row = near(fj, ys, [&](unsigned long j) { return gridY(j); }, p.y);
    long col = near(fi, xs, [&](unsigned long i) { return gridX(i); }, p.x);
    cpVect a, b;
    // On both a row and a column the point is a grid corner, so there is no edge to search along.
    if (row >= 0 && col >= 0) return clamp(cpv(gridX(static_cast<unsigned long>(col)), gridY(static_cast<unsigned long>(row))));
    if (row >= 0) {
      // Stopping at xs - 2 keeps i + 1 a valid grid column even for a point on the last one.
      unsigned long i = static_cast<unsigned long>(std::clamp(std::floor(fi), 0.0, static_cast<double>(xs - 2)));
      double y = gridY(static_cast<unsigned long>(row));
      a = cpv(gridX(i), y);
      b = cpv(gridX(i + 1), y);
    } else if (col >= 0) {
      unsigned long j = static_cast<unsigned long>(std::clamp(std::floor(fj), 0.0, static_cast<double>(ys - 2)));
      double x = gridX(static_cast<unsigned long>(col));
      a = cpv(x, gridY(j));
      b = cpv(x, gridY(j + 1));
    } else {
      return clamp(p);
    }
    double fa = field(a.x, a.y), fb = field(b.x, b.y);
    // Without a change of sign there is no crossing to bracket, so the engine's point stands.
    if ((fa < 0) == (fb < 0)) return clamp(p);
    cpVect in = fa < 0 ? a : b, out = fa < 0 ? b : a;
    double fin = fa < 0 ? fa : fb, fout = fa < 0 ? fb : fa;
    // in stays on the negative side and out on the other, while each step halves the gap: quality
    // 2 leaves a quarter of the edge.
    for (int k = 0; k < quality; ++k) {
      cpVect mid = cpvlerp(in, out, 0.5);
      double fm = field(mid.x, mid.y);
      if (fm < 0) {
        in = mid;
        fin = fm;
      } else {
        out = mid;
        fout = fm;
      }
    }
    // Final linear step between the two values. fin is negative and fout is not, so the divisor
    // cannot be zero: -1 and 3 give t = 0.25.
    double t = fin / (fin - fout);
    return clamp(cpvlerp(in, out, std::clamp(t, 0.0, 1.0)));
  }

  cpVect clamp(cpVect p) const {
    // Crossings in the margin cells lie beyond the bounds, and this pulls them back onto the
    // border.
    return cpv(std::clamp(p.x, bounds.x, bounds.x + bounds.width), std::clamp(p.y, bounds.y, bounds.y + bounds.height));
  }
};

// The sign is flipped so that the negative regions are the ones above the march's threshold of 0.
cpFloat sample(cpVect p, void* data) { return -static_cast<March*>(data)->field(p.x, p.y); }

void segment(cpVect v0, cpVect v1, void* data) {
  auto& m = *static_cast<March*>(data);
  cpVect a = m.refine(v0), b = m.refine(v1);
  // Refining or clamping can bring both ends to one point, and such a segment adds nothing to the
  // outline.
  if (!cpveql(a, b)) cpPolylineSetCollectSegment(a, b, m.lines);
}

}  // namespace

std::vector<GeomPoly> MarchingSquares::run(const IsoFunction& iso, const AABB& bounds, Vec2 cellsize, int quality) {
  if (!iso) throw PhysicsError("Error: MarchingSquares needs an iso function");
  if (!std::isfinite(bounds.x) || !std::isfinite(bounds.y) || !std::isfinite(bounds.width) ||
      !std::isfinite(bounds.height) || !(bounds.width > 0) || !(bounds.height > 0))
    throw PhysicsError("Error: MarchingSquares bounds must be finite and not empty");
  if (!std::isfinite(cellsize.x) || !std::isfinite(cellsize.y) || !(cellsize.x > 0) || !(cellsize.y > 0))
    throw PhysicsError("Error: MarchingSquares cell size must be finite and positive");
  double cx = std::max(1.0, std::ceil(bounds.width / cellsize.x));
  double cy = std::max(1.0, std::ceil(bounds.height / cellsize.y));
  // Tested in double, before the casts below, so a huge or infinite count is refused rather than
  // converted.
  if ((cx + 3) * (cy + 3) > kMaxSamples) throw PhysicsError("Error: MarchingSquares grid is too fine for its bounds");

  March m;
  m.iso = &iso;
  m.bounds = bounds;
  m.quality = std::clamp(quality, 0, 30);
  double dx = bounds.width / cx, dy = bounds.height / cy;
  // One cell of margin on every side, all of it outside, closes the regions that reach the border.
  m.grid = cpBBNew(bounds.x - dx, bounds.y - dy, bounds.x + bounds.width + dx, bounds.y + bounds.height + dy);
  // A width of 100 with cell size 8 gives 13 cells of about 7.69. The two margin cells make 15,
  // which need 16 sample columns, hence the 3.
  m.xs = static_cast<unsigned long>(cx) + 3;
  m.ys = static_cast<unsigned long>(cy) + 3;
  m.xDenom = 1.0 / static_cast<double>(m.xs - 1);
  m.yDenom = 1.0 / static_cast<double>(m.ys - 1);
  std::unique_ptr<cpPolylineSet, void (*)(cpPolylineSet*)> lines(cpPolylineSetNew(),
                                                                  [](cpPolylineSet* s) { cpPolylineSetFree(s, cpTrue); });
  m.lines = lines.get();
  cpMarchSoft(m.grid, m.xs, m.ys, 0.0, segment, &m, sample, &m);
  if (m.error) std::rethrow_exception(m.error);

  std::vector<GeomPoly> out;
  for (int i = 0; i < lines->count; ++i) {
    cpPolyline* line = lines->lines[i];
    // A closed line repeats its first vertex at the end, so a triangle has a count of 4.
    if (!cpPolylineIsClosed(line) || line->count < 4) continue;
    if (cpAreaForPoly(line->count - 1, line->verts, 0.0) <= 0) continue;  // a hole
    std::vector<Vec2> verts;
    verts.reserve(static_cast<std::size_t>(line->count));
    for (int k = 0; k + 1 < line->count; ++k) {
      Vec2 v = detail::fromCp(line->verts[k]);
      if (verts.empty() || verts.back() != v) verts.push_back(v);
    }
    while (verts.size() > 1 && verts.front() == verts.back()) verts.pop_back();
    if (verts.size() >= 3) out.emplace_back(std::move(verts));
  }
  return out;
}

}  // namespace platform::physics
