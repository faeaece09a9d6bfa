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
  if (points.size() < 3) return points;
  const auto turn = [](const cpVect& o, const cpVect& a, const cpVect& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  std::vector<cpVect> hull(2 * points.size());
  std::size_t k = 0;
  for (const cpVect& p : points) {  // lower chain
    while (k >= 2 && turn(hull[k - 2], hull[k - 1], p) <= 0) --k;
    hull[k++] = p;
  }
  for (std::size_t i = points.size() - 1, lower = k + 1; i > 0; --i) {  // upper chain
    while (k >= lower && turn(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
    hull[k++] = points[i - 1];
  }
  hull.resize(k - 1);
  return hull;
}

struct Hull {
  std::vector<cpVect> verts;
  double area = 0;
  Vec2 centroid;
  double unitInertia = 0;
};

Hull hullOf(const std::vector<Vec2>& verts, std::string_view owner = {}) {
  if (verts.size() < 3) throw PhysicsError("Error: Polygon must have at least 3 vertices");
  Hull h;
  h.verts.reserve(verts.size());
  for (Vec2 v : verts) h.verts.push_back(detail::toCp(guard::point(v, owner)));
  h.verts = convexHull(std::move(h.verts));
  const int n = static_cast<int>(h.verts.size());
  h.area = n >= 3 ? cpAreaForPoly(n, h.verts.data(), 0.0) : 0.0;
  if (n < 3 || !(h.area > 1e-12)) guard::refuse("Polygon", "is degenerate", owner);
  h.centroid = detail::fromCp(cpCentroidForPoly(n, h.verts.data()));
  h.unitInertia = cpMomentForPoly(1.0, n, h.verts.data(), cpvneg(detail::toCp(h.centroid)), 0.0);
  return h;
}

cpShape* makePolygon(const std::vector<Vec2>& verts) {
  Hull h = hullOf(verts);
  return cpPolyShapeNewRaw(nullptr, static_cast<int>(h.verts.size()), h.verts.data(), 0.0);
}

}  // namespace

Polygon::Polygon(std::vector<Vec2> localVerts, const std::shared_ptr<Material>& material,
                 const std::shared_ptr<InteractionFilter>& filter)
    : Shape(ShapeType::POLYGON, makePolygon(localVerts), material, filter), verts_(std::move(localVerts)) {
  Hull h = hullOf(verts_);
  geometryChanged(h.area, h.centroid, h.unitInertia);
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

void Polygon::translate(Vec2 displacement) {
  guard::point(displacement, owner());
  checkUnlocked("Shape geometry");
  std::vector<Vec2> next = verts_;
  for (Vec2& v : next) v += displacement;
  hullOf(next, owner());  // refuses results that leave the finite range before anything changes
  verts_ = std::move(next);
  apply();
}

void Polygon::rotate(double angle) {
  guard::number(angle, "Shape rotation angle", limits::kMaxAngle, owner());
  checkUnlocked("Shape geometry");
  std::vector<Vec2> next = verts_;
  for (Vec2& v : next) v = v.rotated(angle);
  hullOf(next, owner());
  verts_ = std::move(next);
  apply();
}

void Polygon::scale(double sx, double sy) {
  guard::scaleFactors(sx, sy, owner());
  checkUnlocked("Shape geometry");
  std::vector<Vec2> next = verts_;
  for (Vec2& v : next) v = {v.x * sx, v.y * sy};
  hullOf(next, owner());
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
  Hull h = hullOf(verts_);
  cpPolyShapeSetVertsRaw(engine(), static_cast<int>(h.verts.size()), h.verts.data());
  geometryChanged(h.area, h.centroid, h.unitInertia);
}

}  // namespace platform::physics
