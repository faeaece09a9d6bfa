#pragma once
// Surface and mass settings of shapes. One material may be shared by many shapes (as the body builders share the
// class material and the frictionless one); a change reaches every shape that uses it at once, and a density
// change recomputes the mass of their bodies.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::physics {

class Shape;

class Material {
 public:
  // The defaults are the engine's standard material. Bad values throw PhysicsError as the setters do.
  explicit Material(double elasticity = 0.0, double dynamicFriction = 1.0, double staticFriction = 2.0,
                    double density = 1.0, double rollingFriction = 0.001);
  Material(const Material&) = delete;
  Material& operator=(const Material&) = delete;

  // Within ±limits::kMaxSurface; above 1 makes contacts gain energy.
  double get_elasticity() const { return elasticity_; }
  double set_elasticity(double value);
  // Frictions refuse NaN, negative values and values above limits::kMaxSurface.
  double get_dynamicFriction() const { return dynamicFriction_; }
  double set_dynamicFriction(double value);
  double get_staticFriction() const { return staticFriction_; }
  double set_staticFriction(double value);
  double get_rollingFriction() const { return rollingFriction_; }
  double set_rollingFriction(double value);
  // Grams per square pixel; above 0 and at most limits::kMaxDensity. Mass = area × density / 1000.
  double get_density() const { return density_; }
  double set_density(double value);

  // The shapes that use this material, on any body.
  std::size_t get_userCount() const { return users_.size(); }

  std::shared_ptr<Material> copy() const;
  std::string toString() const;

 private:
  friend class Shape;
  void notify(bool massChanged);
  std::string_view owner() const;  // the first owner among the bodies of its shapes, for refusals

  double elasticity_ = 0, dynamicFriction_ = 1, staticFriction_ = 2, density_ = 1, rollingFriction_ = 0.001;
  std::vector<Shape*> users_;  // not owned: each shape removes itself when it drops the material
};

}  // namespace platform::physics
