/*
 * Implements the in-place arithmetic of a 2D vector, its conversions from other point types and
 * its lookup by property name. Length and angle are computed from x and y at each call, so there
 * is no cached state to keep in step when the public fields are changed directly. The overloads
 * taking shared pointers check for null and then pass on to the reference versions.
 */
#include "base/math/Vector2D.hpp"

#include <cmath>

#include "platform/dynamic/Reflect.hpp"
#include "platform/physics/Vec2.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace math {

const std::shared_ptr<const Vector2D> Vector2D::ORIGIN = std::make_shared<const Vector2D>();

bool Vector2D::validate() {
  bool ok = true;
  // Only NaN is replaced; an infinite component passes and counts as valid.
  if (std::isnan(x)) {
    TRACE("Error: Invalid vector found. 'x' is NaN");
    ok = false;
    x = 0;
  }
  if (std::isnan(y)) {
    TRACE("Error: Invalid vector found. 'y' is NaN");
    ok = false;
    y = 0;
  }
  return ok;
}

void Vector2D::fromPoint(const std::optional<platform::geom::Point>& p) {
  // An absent point leaves the vector unchanged.
  if (!p) return;
  x = p->x;
  y = p->y;
}

void Vector2D::fromRadians(double r) {
  x = std::cos(r);
  y = std::sin(r);
}

double Vector2D::get_mag() const { return std::sqrt(x * x + y * y); }

void Vector2D::normalize() {
  double m = std::sqrt(x * x + y * y);
  // Dividing by a zero length would turn both components into NaN.
  if (m == 0) return;
  x = x / m;
  y = y / m;
}

void Vector2D::flip() {
  x = -x;
  y = -y;
}

Vector2D& Vector2D::add(const Vector2D& v) {
  x += v.x;
  y += v.y;
  return *this;
}

Vector2D& Vector2D::addXY(double dx, double dy) {
  x += dx;
  y += dy;
  return *this;
}

Vector2D& Vector2D::subtract(const Vector2D& v) {
  x -= v.x;
  y -= v.y;
  return *this;
}

Vector2D& Vector2D::scalarDivide(double s) {
  // A zero s is not caught: the components become infinite or NaN.
  x /= s;
  y /= s;
  return *this;
}

Vector2D& Vector2D::scale(double s) {
  x *= s;
  y *= s;
  return *this;
}

Vector2D& Vector2D::scaleInto(double s, Vector2D& out) const {
  out.x = x * s;
  out.y = y * s;
  return out;
}

double Vector2D::dot(const Vector2D& v) const { return x * v.x + y * v.y; }

double Vector2D::get_angle() const { return std::atan2(y, x); }

void Vector2D::rotate(double r) {
  // Both old components are needed for the new y, after x has been overwritten. A quarter turn
  // takes (1, 0) to about (0, 1).
  double ox = x, oy = y;
  x = std::cos(r) * ox - std::sin(r) * oy;
  y = std::sin(r) * ox + std::cos(r) * oy;
}

void Vector2D::reset(double nx, double ny) {
  x = nx;
  y = ny;
}

void Vector2D::copy(const Vector2D& v) {
  x = v.x;
  y = v.y;
}

void Vector2D::copy(const std::shared_ptr<const Vector2D>& v) {
  if (!v) {
    TRACE("ERROR - copy null vector");
    return;
  }
  copy(*v);
}

void Vector2D::initFromNape(const platform::physics::Vec2& v) {
  x = v.x;
  y = v.y;
}

double Vector2D::distanceTo(const Vector2D& v, std::int32_t less) const {
  double dx = x - v.x, dy = y - v.y;
  // The result can be negative: a distance of 5 with less = 8 gives -3.
  return std::sqrt(dx * dx + dy * dy) - less;
}

double Vector2D::distanceTo(const std::shared_ptr<const Vector2D>& v, std::int32_t less) const {
  // Less is not subtracted for a missing vector.
  return v ? distanceTo(*v, less) : 0;
}

double Vector2D::distanceToPair(double px, double py) const {
  double dx = x - px, dy = y - py;
  return std::sqrt(dx * dx + dy * dy);
}

std::string Vector2D::toString() const {
  namespace num = platform::system::num;
  return "[" + num::numberToString(x) + ", " + num::numberToString(y) + "]";
}

const platform::dynamic::PropertyTable<Vector2D>& Vector2D::properties() {
  static const auto table = [] {
    platform::dynamic::PropertyTable<Vector2D> t;
    t.member("x", &Vector2D::x).member("y", &Vector2D::y);
    // Both are computed by getters, so they can be read by name but not set.
    t.readOnly("mag", &Vector2D::get_mag).readOnly("angle", &Vector2D::get_angle);
    return t;
  }();
  return table;
}

}  // namespace math
