#pragma once
// An entity's physics object as the rest of the system sees it: where the body is, its rotation, moves,
// scaling, forces, velocities, the network correction and the body's life in the space. Positions are pixels,
// rotations degrees; operations keep their fixed order.
#include <cstdint>

#include "base/math/Vector2D.hpp"

namespace platform::display {
class DisplayObject;
}

namespace core {

class IPhysics {
 public:
  virtual ~IPhysics() = default;

  // Places the display object at the body's position.
  virtual void updateImageContainer(platform::display::DisplayObject& container) = 0;
  virtual double get_rot() = 0;
  virtual double set_rot(double degrees) = 0;
  // Teleports the body; stop also zeroes its velocity.
  virtual void moveTo(double x, double y, bool stop = false) = 0;
  virtual void updateNetworkError() = 0;
  virtual bool hasNetworkError() const = 0;
  // A received state: position, three unused values, the spin in radians per second, whether attached.
  virtual void applyState(double x, double y, std::int32_t unusedInt, double unusedA, double unusedB,
                          double angularVel, bool attached) = 0;
  virtual void registerCallbacks() = 0;
  virtual void unregisterCallbacks() = 0;
  // The steady position (moves in steps of at least one pixel per axis), and the body's exact position.
  virtual math::Vector2D get_pos() = 0;
  virtual math::Vector2D get_fastPos() = 0;
  // Scales the shapes to (sx, sy) of their built size; true when they changed.
  virtual bool scale(double sx, double sy) = 0;
  virtual bool get_sleeping() = 0;
  virtual void applyForce(double fx, double fy) = 0;
  virtual double applyAngularForce(double torque) = 0;
  virtual void applyImpulse(double ix, double iy) = 0;
  virtual bool set_bullet(bool value) = 0;
  // Spin in revolutions per second.
  virtual double getRPS() = 0;
  virtual double setRPS(double rps) = 0;
  // Velocity in velocity units, written into out.
  virtual void getLinearVelocity(math::Vector2D& out) = 0;
  // Radians per second.
  virtual double getAngularVelocity() = 0;
  virtual void setAngularVelocity(double v) = 0;
  virtual double set_velocityX(double v) = 0;
  virtual double set_velocityY(double v) = 0;
  virtual void reset() = 0;
  virtual bool set_active(bool value) = 0;
  virtual bool get_active() = 0;
  // The simulator removed the body for good; nothing may put it back.
  virtual bool get_destroyed() const = 0;
  virtual void cleanup() = 0;
};

}  // namespace core
