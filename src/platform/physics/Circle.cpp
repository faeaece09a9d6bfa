/*
 * Circle shape that keeps its own radius and centre and mirrors them into a Chipmunk circle shape.
 * Each mutator validates its input, checks that the shape may be changed, stores the new values
 * and ends in apply, which updates Chipmunk and reports the new geometry to Shape.
 */
#include "platform/physics/Circle.hpp"

#include <cmath>
#include <numbers>
#include <sstream>

#include "platform/physics/Engine.hpp"

namespace platform::physics {

namespace {

double checkedRadius(double r, std::string_view owner = {}) {
  // NaN is left for guard::between; zero, negative and infinite radii are refused here with their
  // own message.
  if (!std::isnan(r) && !(r > 0 && std::isfinite(r))) guard::refuse("Circle::radius", "must be > 0 and finite", owner);
  return guard::between(r, "Circle::radius", limits::kMinRadius, limits::kMaxCoordinate, owner);
}

cpShape* makeCircle(double radius, Vec2 centre) {
  return cpCircleShapeNew(nullptr, checkedRadius(radius), detail::toCp(guard::point(centre)));
}

}  // namespace

Circle::Circle(double radius, Vec2 localCOM, const std::shared_ptr<Material>& material,
               const std::shared_ptr<InteractionFilter>& filter)
    : Shape(ShapeType::CIRCLE, makeCircle(radius, localCOM), material, filter), radius_(radius), centre_(localCOM) {
  geometryChanged(std::numbers::pi * radius_ * radius_, centre_, radius_ * radius_ / 2);
}

double Circle::set_radius(double value) {
  checkedRadius(value, owner());
  // Setting the present radius skips the lock check, so it does not fail on a locked shape.
  if (value != radius_) {
    checkUnlocked("Circle::radius");
    radius_ = value;
    apply();
  }
  return radius_;
}

void Circle::set_localCOM(Vec2 value) {
  guard::point(value, owner());
  if (value != centre_) {
    checkUnlocked("Shape::localCOM");
    centre_ = value;
    apply();
  }
}

void Circle::translate(Vec2 displacement) {
  guard::point(displacement, owner());
  checkUnlocked("Shape geometry");
  // The sum is checked before it is stored, so a refused move leaves the circle as it was.
  Vec2 centre = guard::point(centre_ + displacement, owner());
  centre_ = centre;
  apply();
}

void Circle::rotate(double angle) {
  guard::number(angle, "Shape rotation angle", limits::kMaxAngle, owner());
  checkUnlocked("Shape geometry");
  centre_ = guard::point(centre_.rotated(angle), owner());
  apply();
}

void Circle::scale(double sx, double sy) {
  guard::scaleFactors(sx, sy, owner());
  checkUnlocked("Shape geometry");
  // Factors 4 and -1 give sqrt(4) = 2; equal magnitudes skip the root and its rounding.
  double factor = std::abs(sx) == std::abs(sy) ? std::abs(sx) : std::sqrt(std::abs(sx) * std::abs(sy));
  double radius = checkedRadius(radius_ * factor, owner());
  Vec2 centre = guard::point({centre_.x * sx, centre_.y * sy}, owner());
  radius_ = radius;
  centre_ = centre;
  apply();
}

std::string Circle::toString() const {
  std::ostringstream out;
  out << "Circle#" << get_id() << " r=" << radius_ << " at (" << centre_.x << "," << centre_.y << ")";
  return out.str();
}

// Radius 2 reports an area of about 12.57 and 2 * 2 / 2 = 2 as the last value.
void Circle::apply() {
  cpCircleShapeSetRadius(engine(), radius_);
  cpCircleShapeSetOffset(engine(), detail::toCp(centre_));
  geometryChanged(std::numbers::pi * radius_ * radius_, centre_, radius_ * radius_ / 2);
}

}  // namespace platform::physics
