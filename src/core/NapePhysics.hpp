#pragma once
// The physics object over one engine body. The simulator builds the body's shapes into it; until then it
// only remembers where it was made.
#include <cstdint>
#include <memory>

#include "core/IPhysics.hpp"

namespace platform::physics {
class Body;
}

namespace core {

class NapePhysics : public IPhysics {
 public:
  // Share of the network correction applied per update.
  static constexpr double kNetworkErrorShare = 0.25;

  NapePhysics(std::int32_t x, std::int32_t y);
  ~NapePhysics() override;

  math::Vector2D get_pos() const override;
  math::Vector2D get_fastPos() const override;
  double get_rot() const override;
  double set_rot(double degrees) override;
  void moveTo(double x, double y, bool immediate) override;
  bool hasNetworkError() const override;
  void updateNetworkError() override;
  void scale(double sx, double sy) override;
  void cleanup() override;

  math::Vector2D networkError;  // the correction still to apply
  bool destroyed = false;       // the simulator removed the body
  bool compoundShape = false;   // capsule colliders are built of several shapes
  std::shared_ptr<platform::physics::Body> body;

 private:
  double scaleX_ = 1;
  double scaleY_ = 1;
};

}  // namespace core
