/*
 * Setters through which a pre-handler overrides one contact's mixed friction and elasticity. A
 * write outside the handler, or a value the guard refuses, throws before anything is stored; an
 * accepted one sets changed_, which World::onPreSolve checks after the handler returns.
 */
#include "platform/physics/Callbacks.hpp"

#include <cmath>

#include "platform/physics/Limits.hpp"
#include "platform/physics/PhysicsError.hpp"

namespace platform::physics {

double Arbiter::set_dynamicFriction(double value) {
  if (!writable_) throw PhysicsError("Error: Arbiter::dynamicFriction can only be set inside a pre-handler");
  guard::notNegative(value, "Arbiter::dynamicFriction", limits::kMaxSurface);
  dynamicFriction_ = value;
  changed_ = true;
  return value;
}

double Arbiter::set_elasticity(double value) {
  if (!writable_) throw PhysicsError("Error: Arbiter::elasticity can only be set inside a pre-handler");
  guard::number(value, "Arbiter::elasticity", limits::kMaxSurface);
  elasticity_ = value;
  changed_ = true;
  return value;
}

}  // namespace platform::physics
