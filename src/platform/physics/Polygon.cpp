/*
 * Turns an outline in body coordinates into the convex pieces the engine simulates, plus the area,
 * centre and moment of the whole. Construction and edits both pass through geometryOf, which
 * either refuses the outline by throwing or returns a complete description. The edits transform a
 * copy of verts_, have it checked, and store it once accepted, so a refusal leaves the shape as it
 * was. apply() then derives the geometry again from verts_, loads the engine pieces and passes the
 * mass data to Shape.
 */
#include "platform/physics/Polygon.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

#include "platform/physics/Body.hpp"
#include "platform/physics/Engine.hpp"
#include "platform/physics/GeomPoly.hpp"
#include "platform/physics/PhysicsError.hpp"

namespace platform::physics {

namespace {

// Andrew's monotone chain: counter-clockwise from the lowest x (then lowest y), collinear and repeated points
// dropped. The engine's own hull reads past its array for some outlines traced from sprites.
std::vector<cpVect> convexHull(std::vector<cpVect> points) {
  std::sort(points.begin(), points.end(),
            [](const cpVect& a, const cpVect& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  points.erase(std::unique(points.begin(), points.end(),
                           [](const cpVect& a, const cpVect& b) { return a.x == b.x && a.y == b.y; }),
               points.end());
  // Too few distinct points to turn a corner. Leaving here also keeps size() - 1 below from
  // wrapping on an empty list.
  if (points.size() < 3) return points;
  const auto turn = [](const cpVect& o, const cpVect& a, const cpVect& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  // A point can enter both the lower and the upper chain, so twice the count is enough room.
  std::vector<cpVect> hull(2 * points.size());
  std::size_t k = 0;
  for (const cpVect& p : points) {  // lower chain
    while (k >= 2 && turn(hull[k - 2], hull[k - 1], p) <= 0) --k;
    hull[k++] = p;
  }
  // Setting lower to k + 1 protects the rightmost point, which ends the lower chain, from being
  // popped. For the unit square the lower chain is (0,0), (1,0), (1,1) with k = 3, and the way
  // back adds (0,1) and (0,0).
  for (std::size_t i = points.size() - 1, lower = k + 1; i > 0; --i) {  // upper chain
    while (k >= lower && turn(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
    hull[k++] = points[i - 1];
  }
  // The upper chain finishes on the starting point again, so the last entry is dropped: 5 becomes
  // 4 for the square. Points on one line shrink to 2 here, which geometryOf refuses as degenerate.
  hull.resize(k - 1);
  return hull;
}

// unitInertia is the moment about centroid for a total mass of 1, so the body can scale it by the
// real mass.
struct Geometry {
  std::vector<std::vector<Vec2>> pieces;  // convex, in positive winding; one for a convex outline
  double area = 0;
  Vec2 centroid;
  double unitInertia = 0;
};

struct Mass {
  double area;
  Vec2 centroid;
  double unitInertia;
};

// Expects positive winding, since the engine's area is signed. Offsetting the vertices by minus
// the centroid makes the moment one about the centre of mass rather than about the body's origin.
Mass massOf(const std::vector<cpVect>& verts) {
  const int n = static_cast<int>(verts.size());
  Mass m{cpAreaForPoly(n, verts.data(), 0.0), {}, 0};
  m.centroid = detail::fromCp(cpCentroidForPoly(n, verts.data()));
  m.unitInertia = cpMomentForPoly(1.0, n, verts.data(), cpvneg(detail::toCp(m.centroid)), 0.0);
  return m;
}

// An outline whose own area falls short of its hull's is concave: the engine's polygons are convex, so it is
// split into convex pieces whose masses add up to the whole's.
Geometry geometryOf(const std::vector<Vec2>& verts, std::string_view owner = {}) {
  if (verts.size() < 3) throw PhysicsError("Error: Polygon must have at least 3 vertices");
  if (verts.size() > limits::kMaxPolygonVertices)
    guard::refuse("Polygon", "has more than " + std::to_string(limits::kMaxPolygonVertices) + " vertices", owner);
  std::vector<cpVect> hull;
  hull.reserve(verts.size());
  for (Vec2 v : verts) hull.push_back(detail::toCp(guard::point(v, owner)));
  hull = convexHull(std::move(hull));
  const Mass whole = hull.size() >= 3 ? massOf(hull) : Mass{0, {}, 0};
  // Written as a negated comparison so that a NaN area is refused too.
  if (hull.size() < 3 || !(whole.area > 1e-12)) guard::refuse("Polygon", "is degenerate", owner);
  Geometry g;
  const GeomPoly outline(verts);
  // An L made of a 2 x 2 square less a 1 x 1 corner has area 3 but a hull of 3.5, so it goes on to
  // be split. The tolerance is relative, which lets large convex outlines differ by rounding.
  if (std::abs(outline.area() - whole.area) <= 1e-9 * whole.area) {
    g.pieces.emplace_back();
    for (cpVect v : hull) g.pieces.back().push_back(detail::fromCp(v));
    g.area = whole.area;
    g.centroid = whole.centroid;
    g.unitInertia = whole.unitInertia;
    return g;
  }
  if (verts.size() > limits::kMaxConcaveVertices)
    guard::refuse("Polygon", "is concave with more than " + std::to_string(limits::kMaxConcaveVertices) + " vertices",
                  owner);
  std::vector<GeomPoly> parts;
  try {
    parts = outline.convexDecomposition();  // repeated and collinear points dropped first
  } catch (const PhysicsError&) {
    // Reported again through guard::refuse so that the message can name the owner.
    guard::refuse("Polygon", "intersects itself", owner);
  }
  std::vector<Mass> masses;
  Vec2 moment;
  for (const GeomPoly& piece : parts) {
    std::vector<Vec2> v = piece.get_vertices();
    if (!piece.isClockwise()) std::reverse(v.begin(), v.end());  // positive winding, as the engine's polygons
    std::vector<cpVect> cv;
    for (Vec2 p : v) cv.push_back(detail::toCp(p));
    const Mass m = massOf(cv);
    g.area += m.area;
    // Centres are summed weighted by area. For the L cut into 2 x 1 and 1 x 1, 2 * (1, 0.5) + 1 *
    // (0.5, 1.5) = (2.5, 2.5), and dividing by 3 gives (0.83, 0.83).
    moment += m.centroid * m.area;
    masses.push_back(m);
    g.pieces.push_back(std::move(v));
  }
  if (g.pieces.empty() || !(g.area > 1e-12)) guard::refuse("Polygon", "is degenerate", owner);
  g.centroid = moment / g.area;
  // Each piece's moment moved to the whole's centre (parallel axes), weighted by its share of the area.
  for (const Mass& m : masses) g.unitInertia += m.area * (m.unitInertia + (m.centroid - g.centroid).get_lengthSq()) / g.area;
  return g;
}

// Builds the first piece alone, without a body; apply() in the constructor adds the others. A
// refused outline throws before an engine shape has been allocated.
cpShape* makePolygon(const std::vector<Vec2>& verts) {
  Geometry g = geometryOf(verts);
  std::vector<cpVect> first;
  for (Vec2 v : g.pieces.front()) first.push_back(detail::toCp(v));
  return cpPolyShapeNewRaw(nullptr, static_cast<int>(first.size()), first.data(), 0.0);
}

}  // namespace

// The base is initialised before the members, so makePolygon reads localVerts before verts_ takes
// it over.
Polygon::Polygon(std::vector<Vec2> localVerts, const std::shared_ptr<Material>& material,
                 const std::shared_ptr<InteractionFilter>& filter)
    : Shape(ShapeType::POLYGON, makePolygon(localVerts), material, filter), verts_(std::move(localVerts)) {
  apply();
}

Polygon::Polygon(const GeomPoly& poly, const std::shared_ptr<Material>& material,
                 const std::shared_ptr<InteractionFilter>& filter)
    : Polygon(poly.get_vertices(), material, filter) {}

std::vector<Vec2> Polygon::rect(double x, double y, double width, double height) {
  return {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
}

std::vector<Vec2> Polygon::box(double width, double height) { return rect(-width / 2, -height / 2, width, height); }

std::vector<Vec2> Polygon::regular(double xRadius, double yRadius, int edgeCount, double angleOffset) {
  if (edgeCount < 3 || edgeCount > 4096) throw PhysicsError("Error: Polygon::regular needs 3 to 4096 edges");
  std::vector<Vec2> out;
  out.reserve(static_cast<std::size_t>(edgeCount));
  for (int i = 0; i < edgeCount; ++i) {
    double a = angleOffset + 2 * std::numbers::pi * i / edgeCount;
    // With equal radii of 10 and 4 edges this gives about (10, 0), (0, 10), (-10, 0), (0, -10);
    // the first point is not repeated at the end.
    out.push_back({xRadius * std::cos(a), yRadius * std::sin(a)});
  }
  return out;
}

std::vector<Vec2> Polygon::get_worldVerts() const {
  auto body = get_body();
  if (!body) return verts_;
  std::vector<Vec2> out;
  out.reserve(verts_.size());
  for (Vec2 v : verts_) out.push_back(body->localPointToWorld(v));
  return out;
}

void Polygon::set_localCOM(Vec2 value) {
  translate(guard::point(value, owner()) - get_localCOM());
}

bool Polygon::contains(Vec2 point) const {
  // A single convex piece has no seams, and a non-finite point is left to Shape::contains, which
  // answers false.
  if (pieceCount() == 1 || !point.isFinite()) return Shape::contains(point);
  auto body = get_body();
  return GeomPoly(verts_).contains(body ? body->worldPointToLocal(point) : point);
}

void Polygon::translate(Vec2 displacement) {
  guard::point(displacement, owner());
  checkUnlocked("Shape geometry");
  std::vector<Vec2> next = verts_;
  for (Vec2& v : next) v += displacement;
  geometryOf(next, owner());  // refuses results that leave the finite range before anything changes
  verts_ = std::move(next);
  apply();
}

// Turns the vertices about the body's origin, not the shape's centre, so an off-centre shape also
// moves its centre of mass.
void Polygon::rotate(double angle) {
  guard::number(angle, "Shape rotation angle", limits::kMaxAngle, owner());
  checkUnlocked("Shape geometry");
  std::vector<Vec2> next = verts_;
  for (Vec2& v : next) v = v.rotated(angle);
  geometryOf(next, owner());
  verts_ = std::move(next);
  apply();
}

// Scales about the body's origin, so the centre of mass moves by the same factors.
void Polygon::scale(double sx, double sy) {
  guard::scaleFactors(sx, sy, owner());
  checkUnlocked("Shape geometry");
  std::vector<Vec2> next = verts_;
  for (Vec2& v : next) v = {v.x * sx, v.y * sy};
  geometryOf(next, owner());
  verts_ = std::move(next);
  apply();
}

std::string Polygon::toString() const {
  std::ostringstream out;
  out << "Polygon#" << get_id() << " [";
  for (std::size_t i = 0; i < verts_.size(); ++i) out << (i ? " " : "") << "(" << verts_[i].x << "," << verts_[i].y << ")";
  out << "]";
  return out.str();
}

void Polygon::apply() {
  // verts_ keeps the outline as the caller gave it, while the pieces may have lost collinear
  // points or been rewound.
  Geometry g = geometryOf(verts_);
  setPieces(g.pieces);
  geometryChanged(g.area, g.centroid, g.unitInertia);
}

}  // namespace platform::physics
