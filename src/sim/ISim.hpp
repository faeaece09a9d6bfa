#pragma once
// A level's physics simulator as entities see it.
#include <memory>

namespace core {
class Entity;
class IPhysics;
}  // namespace core

namespace sim {

class CollisionMerger;

class ISim {
 public:
  virtual ~ISim() = default;
  // Builds the entity's body from its class's collider settings into the entity's physics object and adds it.
  virtual void addBody(const std::shared_ptr<core::Entity>& entity, bool collides, bool solid) = 0;
  // Takes the object's body out of the simulation.
  virtual void destroyPhysics(const std::shared_ptr<core::IPhysics>& physics) = 0;
  // The merger of static rectangle colliders, or none.
  virtual std::shared_ptr<CollisionMerger> get_collisionMerger() const { return nullptr; }
};

}  // namespace sim
