#pragma once
#include "platform/physics/Shape.hpp"

namespace platform::physics {

class Circle : public Shape {
 public:
  // radius must be finite and above 0; localCOM is the centre in body coordinates. A null material or filter
  // gives the shape a new default one.
  explicit Circle(double radius, Vec2 localCOM = {}, const std::shared_ptr<Material>& material = nullptr,
                  const std::shared_ptr<InteractionFilter>& filter = nullptr);

  double get_radius() const { return radius_; }
  double set_radius(double value);
  void set_localCOM(Vec2 value) override;

  void translate(Vec2 displacement) override;
  void rotate(double angle) override;
  // A circle stays a circle: an unequal scaling scales the radius by the geometric mean of |sx| and |sy|.
  void scale(double sx, double sy) override;
  std::string toString() const override;

 private:
  void apply();
  double radius_;
  Vec2 centre_;
};

}  // namespace platform::physics
