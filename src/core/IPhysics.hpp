#pragma once
// An entity's physics object as the entity sees it: where the body is, its rotation, moves, scaling and the
// network correction still to apply. Positions are pixels, rotations degrees.
#include "math/Vector2D.hpp"

namespace core {

class IPhysics {
 public:
  virtual ~IPhysics() = default;
  // The body position, and the same without the network correction.
  virtual math::Vector2D get_pos() const = 0;
  virtual math::Vector2D get_fastPos() const = 0;
  virtual double get_rot() const = 0;
  virtual double set_rot(double degrees) = 0;
  virtual void moveTo(double x, double y, bool immediate) = 0;
  virtual bool hasNetworkError() const = 0;
  // Applies a share of the pending network correction.
  virtual void updateNetworkError() = 0;
  // Scales the body's shapes to (sx, sy) of their built size.
  virtual void scale(double sx, double sy) = 0;
  virtual void cleanup() = 0;
};

}  // namespace core
