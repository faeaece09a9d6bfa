#include "platform/physics/Callbacks.hpp"

#include <cmath>

#include "platform/physics/PhysicsError.hpp"

namespace platform::physics {

double Arbiter::set_dynamicFriction(double value) {
  if (!writable_) throw PhysicsError("Error: Arbiter::dynamicFriction can only be set inside a pre-handler");
  if (std::isnan(value)) throw PhysicsError("Error: Arbiter::dynamicFriction cannot be NaN");
  if (!std::isfinite(value) || value < 0) throw PhysicsError("Error: Arbiter::dynamicFriction must be finite and not negative");
  dynamicFriction_ = value;
  changed_ = true;
  return value;
}

double Arbiter::set_elasticity(double value) {
  if (!writable_) throw PhysicsError("Error: Arbiter::elasticity can only be set inside a pre-handler");
  if (!std::isfinite(value)) throw PhysicsError("Error: Arbiter::elasticity cannot be NaN");
  elasticity_ = value;
  changed_ = true;
  return value;
}

}  // namespace platform::physics
