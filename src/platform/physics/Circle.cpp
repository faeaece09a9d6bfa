#include "platform/physics/Circle.hpp"

#include <cmath>
#include <numbers>
#include <sstream>

#include "platform/physics/Engine.hpp"
#include "platform/physics/PhysicsError.hpp"

namespace platform::physics {

namespace {

double checkedRadius(double r) {
  if (std::isnan(r)) throw PhysicsError("Error: Circle::radius cannot be NaN");
  if (!(r > 0) || r > detail::kMaxCoordinate) throw PhysicsError("Error: Circle::radius must be > 0 and finite");
  return r;
}

Vec2 checkedPoint(Vec2 p) {
  if (std::isnan(p.x) || std::isnan(p.y)) throw PhysicsError("Error: Vec2 components cannot be NaN");
  if (!(std::abs(p.x) <= detail::kMaxCoordinate && std::abs(p.y) <= detail::kMaxCoordinate))
    throw PhysicsError("Error: Vec2 components must be finite");
  return p;
}

cpShape* makeCircle(double radius, Vec2 centre) {
  return cpCircleShapeNew(nullptr, checkedRadius(radius), detail::toCp(checkedPoint(centre)));
}

}  // namespace

Circle::Circle(double radius, Vec2 localCOM, const std::shared_ptr<Material>& material,
               const std::shared_ptr<InteractionFilter>& filter)
    : Shape(ShapeType::CIRCLE, makeCircle(radius, localCOM), material, filter), radius_(radius), centre_(localCOM) {
  geometryChanged(std::numbers::pi * radius_ * radius_, centre_, radius_ * radius_ / 2);
}

double Circle::set_radius(double value) {
  checkedRadius(value);
  if (value != radius_) {
    checkUnlocked("Circle::radius");
    radius_ = value;
    apply();
  }
  return radius_;
}

void Circle::set_localCOM(Vec2 value) {
  checkedPoint(value);
  if (value != centre_) {
    checkUnlocked("Shape::localCOM");
    centre_ = value;
    apply();
  }
}

void Circle::translate(Vec2 displacement) {
  checkedPoint(displacement);
  checkUnlocked("Shape geometry");
  Vec2 centre = checkedPoint(centre_ + displacement);
  centre_ = centre;
  apply();
}

void Circle::rotate(double angle) {
  if (!std::isfinite(angle)) throw PhysicsError("Error: Shape rotation angle cannot be NaN");
  checkUnlocked("Shape geometry");
  centre_ = centre_.rotated(angle);
  apply();
}

void Circle::scale(double sx, double sy) {
  if (std::isnan(sx) || std::isnan(sy)) throw PhysicsError("Error: Shape scale cannot be NaN");
  if (sx == 0 || sy == 0 || !std::isfinite(sx) || !std::isfinite(sy))
    throw PhysicsError("Error: Shape scale must be finite and non-zero");
  checkUnlocked("Shape geometry");
  double factor = std::abs(sx) == std::abs(sy) ? std::abs(sx) : std::sqrt(std::abs(sx) * std::abs(sy));
  double radius = checkedRadius(radius_ * factor);
  Vec2 centre = checkedPoint({centre_.x * sx, centre_.y * sy});
  radius_ = radius;
  centre_ = centre;
  apply();
}

std::string Circle::toString() const {
  std::ostringstream out;
  out << "Circle#" << get_id() << " r=" << radius_ << " at (" << centre_.x << "," << centre_.y << ")";
  return out.str();
}

void Circle::apply() {
  cpCircleShapeSetRadius(engine(), radius_);
  cpCircleShapeSetOffset(engine(), detail::toCp(centre_));
  geometryChanged(std::numbers::pi * radius_ * radius_, centre_, radius_ * radius_ / 2);
}

}  // namespace platform::physics
