/*
 * Answers geometric questions about a polygon outline, simplifies it through Chipmunk's polylines
 * and cuts it into convex pieces. The outline is stored without its closing vertex, so loops over
 * the edges wrap from the last index to the first. Decomposition is a fixed chain: check the
 * coordinates and count, clean, reject degenerate or self-intersecting outlines, turn to positive
 * winding, clip and merge, then clean each piece and give it back the input's winding. The
 * clipping relies on those earlier steps and must not be fed a raw outline.
 */
#include "platform/physics/GeomPoly.hpp"

#include <algorithm>
#include <map>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/physics/Engine.hpp"
#include "platform/physics/PhysicsError.hpp"

namespace platform::physics {

namespace {

// Bounds the ear clipping, whose worst case is cubic: up to n ears, each after up to n misses,
// each miss scanning up to n vertices.
constexpr std::size_t kMaxDecompositionVertices = 2000;

// Shoelace sum, where the sign carries the winding: (0,0), (1,0), (1,1), (0,1) gives (0 + 1 + 1 +
// 0) / 2 = 1, clockwise on screen because y points down. No vertices give 0.
double signedArea(const std::vector<Vec2>& v) {
  double sum = 0;
  for (std::size_t i = 0, n = v.size(); i < n; ++i) sum += v[i].cross(v[(i + 1) % n]);
  return sum / 2;
}

// Convex pieces of a simple polygon whose signed area is positive: ear clipping into triangles, then
// neighbouring pieces merged across their shared diagonal while the result stays convex (Hertel-Mehlhorn).
// Iterative and bounded, unlike the engine's recursive decomposition, which can recurse without end on some
// outlines traced from sprites.
std::vector<std::vector<Vec2>> decomposePositive(const std::vector<Vec2>& v) {
  const std::size_t n = v.size();
  const auto turn = [&](std::size_t a, std::size_t b, std::size_t c) { return (v[b] - v[a]).cross(v[c] - v[b]); };
  const auto inside = [&](std::size_t p, std::size_t a, std::size_t b, std::size_t c) {
    // Inside or on the triangle (a, b, c) of positive winding.
    return (v[b] - v[a]).cross(v[p] - v[a]) >= 0 && (v[c] - v[b]).cross(v[p] - v[b]) >= 0 &&
           (v[a] - v[c]).cross(v[p] - v[c]) >= 0;
  };
  // The uncut outline is a linked ring of indices into v, so clipping a vertex takes two writes
  // and the indices held in pieces stay valid.
  std::vector<std::size_t> prev(n), next(n);
  for (std::size_t i = 0; i < n; ++i) {
    prev[i] = (i + n - 1) % n;
    next[i] = (i + 1) % n;
  }
  std::vector<std::vector<std::size_t>> pieces;
  std::vector<std::pair<std::size_t, std::size_t>> diagonals;
  // misses counts the vertices rejected since the last cut; once it reaches left, a whole lap
  // found no ear and the loop ends instead of circling forever.
  std::size_t left = n, at = 0, misses = 0;
  while (left > 3 && misses < left) {
    const std::size_t a = prev[at], c = next[at];
    bool ear = turn(a, at, c) > 0;
    // Walks just the vertices still in the ring, from beyond c round to a. Those at the same
    // position as a corner do not block, since the inclusive test would otherwise count them as
    // inside.
    for (std::size_t p = next[c]; ear && p != a; p = next[p])
      if (p != a && p != at && p != c && v[p] != v[a] && v[p] != v[at] && v[p] != v[c] && inside(p, a, at, c))
        ear = false;
    if (!ear) {
      at = c;
      ++misses;
      continue;
    }
    pieces.push_back({a, at, c});
    // The ear holds this diagonal as c→a and the piece on its other side as a→c; the merge below
    // looks up both directions.
    diagonals.emplace_back(a, c);
    next[a] = c;
    prev[c] = a;
    --left;
    misses = 0;
    at = c;
  }
  if (left > 3) throw PhysicsError("Error: Cannot decompose a self-intersecting polygon");
  pieces.push_back({prev[at], at, next[at]});

  // Directed edge → the piece that holds it.
  std::map<std::pair<std::size_t, std::size_t>, std::size_t> owner;
  // Overwrites earlier entries, so calling it again after a merge moves the absorbed piece's edges
  // to the surviving one.
  const auto own = [&](std::size_t k) {
    const auto& q = pieces[k];
    for (std::size_t i = 0; i < q.size(); ++i) owner[{q[i], q[(i + 1) % q.size()]}] = k;
  };
  for (std::size_t k = 0; k < pieces.size(); ++k) own(k);
  std::vector<bool> gone(pieces.size(), false);
  for (auto [u, w] : diagonals) {
    const auto pa = owner.find({w, u}), pb = owner.find({u, w});
    if (pa == owner.end() || pb == owner.end() || pa->second == pb->second) continue;
    const std::size_t ka = pa->second, kb = pb->second;
    // Piece a runs ... w, u ...; piece b runs ... u, w .... Joined: a from u round to w, then b between w and u.
    const auto rotateTo = [](const std::vector<std::size_t>& q, std::size_t first) {
      std::vector<std::size_t> out;
      const auto it = std::find(q.begin(), q.end(), first);
      out.insert(out.end(), it, q.end());
      out.insert(out.end(), q.begin(), it);
      return out;
    };
    std::vector<std::size_t> joined = rotateTo(pieces[ka], u);
    const std::vector<std::size_t> other = rotateTo(pieces[kb], w);
    // Skips w and u, which joined already has. A square cut into {3,0,1} and {3,1,2} with u = 3, w
    // = 1 gives {3,0,1} plus {2}, so {3,0,1,2}.
    joined.insert(joined.end(), other.begin() + 1, other.end() - 1);
    bool convex = true;
    // Straight corners pass here; the caller's cleaning removes them afterwards.
    for (std::size_t i = 0, m = joined.size(); convex && i < m; ++i)
      convex = turn(joined[(i + m - 1) % m], joined[i], joined[(i + 1) % m]) >= 0;
    if (!convex) continue;
    owner.erase({w, u});
    owner.erase({u, w});
    pieces[ka] = std::move(joined);
    // Marked rather than erased, because owner refers to pieces by index.
    gone[kb] = true;
    own(ka);
  }
  std::vector<std::vector<Vec2>> out;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    if (gone[k]) continue;
    std::vector<Vec2> piece;
    for (std::size_t i : pieces[k]) piece.push_back(v[i]);
    out.push_back(std::move(piece));
  }
  return out;
}

void checkFinite(const std::vector<Vec2>& v) {
  for (Vec2 p : v) guard::point(p, {}, "GeomPoly vertices");
}

// Chipmunk's polylines are a header followed by the points, allocated with malloc and freed by the library.
struct PolylineDeleter {
  void operator()(cpPolyline* line) const { cpPolylineFree(line); }
};
using PolylinePtr = std::unique_ptr<cpPolyline, PolylineDeleter>;

// The first point is repeated at the end because Chipmunk recognises a closed polyline by equal
// end points. Header and points share one block, hence the combined size.
PolylinePtr closedLine(const std::vector<Vec2>& v) {
  int count = static_cast<int>(v.size()) + 1;
  auto* line = static_cast<cpPolyline*>(std::calloc(1, sizeof(cpPolyline) + sizeof(cpVect) * static_cast<std::size_t>(count)));
  if (!line) throw std::bad_alloc();
  line->count = count;
  line->capacity = count;
  for (std::size_t i = 0; i < v.size(); ++i) line->verts[i] = detail::toCp(v[i]);
  line->verts[count - 1] = line->verts[0];
  return PolylinePtr(line);
}

std::vector<Vec2> fromLine(const cpPolyline* line) {
  std::vector<Vec2> out;
  out.reserve(static_cast<std::size_t>(line->count));
  for (int i = 0; i < line->count; ++i) out.push_back(detail::fromCp(line->verts[i]));
  if (out.size() > 1 && out.front() == out.back()) out.pop_back();
  return out;
}

// Drops repeated vertices and vertices on the straight line between their neighbours.
std::vector<Vec2> cleaned(std::vector<Vec2> v) {
  bool changed = true;
  while (changed && v.size() >= 3) {
    changed = false;
    for (std::size_t i = 0; i < v.size() && v.size() >= 3; ++i) {
      Vec2 prev = v[(i + v.size() - 1) % v.size()];
      Vec2 next = v[(i + 1) % v.size()];
      Vec2 a = v[i] - prev, b = next - v[i];
      // The tolerance grows with the edge lengths: two edges of 10 give a scale of 200 and allow a
      // cross product up to 2e-7. The floor of 1 keeps it from vanishing on tiny edges.
      double scale = std::max(1.0, a.get_lengthSq() + b.get_lengthSq());
      if (v[i] == prev || std::abs(a.cross(b)) <= 1e-9 * scale) {
        v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
        // Removing a vertex gives its neighbours new edges, so the scan restarts. A fully straight
        // outline shrinks to two vertices, which the caller sees as degenerate.
        break;
      }
    }
  }
  return v;
}

int orientation(Vec2 a, Vec2 b, Vec2 c) {
  double v = (b - a).cross(c - a);
  return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// Only a bounding-box test, so p must already be known to lie on the line through a and b.
bool onSegment(Vec2 a, Vec2 b, Vec2 p) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
}

bool segmentsTouch(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  int o1 = orientation(a, b, c), o2 = orientation(a, b, d), o3 = orientation(c, d, a), o4 = orientation(c, d, b);
  // Also catches an end point resting on the other segment: (0,0)-(4,0) against (2,0)-(2,3) gives
  // 0, 1 and 1, -1. Collinear overlaps fall through to the tests below.
  if (o1 != o2 && o3 != o4) return true;
  return (o1 == 0 && onSegment(a, b, c)) || (o2 == 0 && onSegment(a, b, d)) || (o3 == 0 && onSegment(c, d, a)) ||
         (o4 == 0 && onSegment(c, d, b));
}

}  // namespace

GeomPoly::GeomPoly(std::vector<Vec2> vertices) : verts_(std::move(vertices)) {
  if (verts_.size() > 1 && verts_.front() == verts_.back()) verts_.pop_back();
}

double GeomPoly::area() const { return std::abs(signedArea(verts_)); }

bool GeomPoly::isClockwise() const { return signedArea(verts_) > 0; }

// Written as a negated comparison so that a NaN area counts as degenerate too.
bool GeomPoly::isDegenerate() const { return verts_.size() < 3 || !(area() > 1e-12); }

// Turning one way throughout is not enough, as a pentagram does that too, hence the isSimple check
// first. Straight corners are skipped, and the first real turn sets the sign the rest must match.
bool GeomPoly::isConvex() const {
  if (isDegenerate() || !isSimple()) return false;
  int sign = 0;
  for (std::size_t i = 0, n = verts_.size(); i < n; ++i) {
    int o = orientation(verts_[i], verts_[(i + 1) % n], verts_[(i + 2) % n]);
    if (o == 0) continue;
    if (sign == 0) sign = o;
    else if (o != sign) return false;
  }
  return true;
}

bool GeomPoly::isSimple() const {
  std::size_t n = verts_.size();
  if (n < 3) return false;
  for (std::size_t i = 0; i < n; ++i) {
    Vec2 a = verts_[i], b = verts_[(i + 1) % n];
    if (a == b) return false;
    for (std::size_t j = i + 1; j < n; ++j) {
      Vec2 c = verts_[j], d = verts_[(j + 1) % n];
      bool adjacent = j == i + 1 || (i == 0 && j == n - 1);
      if (adjacent) {
        // Neighbours share one vertex; they must not fold back over each other.
        Vec2 shared = j == i + 1 ? b : a;
        Vec2 p = j == i + 1 ? a : b;
        Vec2 q = j == i + 1 ? d : c;
        // Collinear with a positive dot product means both far ends lie on the same side of the
        // shared vertex, so the edges overlap. A straight continuation has a negative one and
        // passes.
        if (orientation(p, shared, q) == 0 && (q - shared).dot(p - shared) > 0) return false;
        continue;
      }
      if (segmentsTouch(a, b, c, d)) return false;
    }
  }
  return true;
}

bool GeomPoly::contains(Vec2 point) const {
  bool in = false;
  for (std::size_t i = 0, n = verts_.size(), j = n - 1; i < n; j = i++) {
    Vec2 a = verts_[i], b = verts_[j];
    // Counts the edges crossed to the right of the point. The half-open y test counts a vertex
    // between a rising and a falling-on edge once and skips horizontal edges, so the division
    // never sees a zero height.
    if ((a.y > point.y) != (b.y > point.y) && point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

GeomPoly GeomPoly::simplify(double epsilon) const {
  if (std::isnan(epsilon) || epsilon < 0 || !std::isfinite(epsilon))
    throw PhysicsError("Error: GeomPoly::simplify epsilon must be finite and not negative");
  checkFinite(verts_);
  if (verts_.size() < 3) return *this;
  PolylinePtr line = closedLine(verts_);
  PolylinePtr simple(cpPolylineSimplifyCurves(line.get(), epsilon));
  return GeomPoly(fromLine(simple.get()));
}

std::vector<GeomPoly> GeomPoly::convexDecomposition(bool) const {
  checkFinite(verts_);
  if (verts_.size() > kMaxDecompositionVertices)
    throw PhysicsError("Error: GeomPoly::convexDecomposition takes at most 2000 vertices");
  // Cleaning must precede the isSimple check, which rejects repeated neighbouring vertices.
  std::vector<Vec2> v = cleaned(verts_);
  GeomPoly input(v);
  if (input.isDegenerate()) throw PhysicsError("Error: Cannot decompose a degenerate polygon");
  if (!input.isSimple()) throw PhysicsError("Error: Cannot decompose a self-intersecting polygon");
  bool clockwise = input.isClockwise();
  if (!clockwise) std::reverse(v.begin(), v.end());  // decomposed in positive winding

  std::vector<GeomPoly> pieces;
  for (const auto& raw : decomposePositive(v)) {
    std::vector<Vec2> piece = cleaned(raw);
    // Drops slivers that clipping can leave, such as a final triangle that is almost flat.
    if (piece.size() < 3 || !(std::abs(signedArea(piece)) > 1e-9)) continue;
    if ((signedArea(piece) > 0) != clockwise) std::reverse(piece.begin(), piece.end());
    pieces.emplace_back(std::move(piece));
  }
  return pieces;
}

}  // namespace platform::physics
