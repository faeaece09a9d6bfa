#pragma once
// The level's simulator over the platform physics space.
#include <memory>

#include "sim/ISim.hpp"

namespace platform::physics {
class Space;
}

namespace sim {

class NapeSim : public ISim {
 public:
  NapeSim();
  ~NapeSim() override;

  void addBody(const std::shared_ptr<core::Entity>& entity, bool collides, bool solid) override;
  void destroyPhysics(const std::shared_ptr<core::IPhysics>& physics) override;
  std::shared_ptr<CollisionMerger> get_collisionMerger() const override { return collisionMerger; }
  void step(double seconds);

  std::shared_ptr<platform::physics::Space> space;
  std::shared_ptr<CollisionMerger> collisionMerger;
};

}  // namespace sim
