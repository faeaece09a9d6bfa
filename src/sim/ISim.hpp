#pragma once
// A level's physics simulator as entities see it.
#include <cstdint>
#include <memory>

namespace core {
class Entity;
class IPhysics;
}  // namespace core
namespace math {
class Vector2D;
}

namespace sim {

class CollisionMerger;

// The operations past addBody and destroyPhysics have neutral defaults, so that a stand-in simulator only writes
// what it observes.
class ISim {
 public:
  virtual ~ISim() = default;
  // Builds the entity's body from its class's collider settings into the entity's physics object and adds it.
  virtual void addBody(const std::shared_ptr<core::Entity>& entity, bool collides, bool solid) = 0;
  // Kept for callers of the first ray cast: it never answers an entity.
  virtual std::shared_ptr<core::Entity> raycast(const math::Vector2D& origin, const math::Vector2D& direction,
                                                double distance) {
    (void)origin, (void)direction, (void)distance;
    return nullptr;
  }
  // The nearest entity of class classId (0: any class, subclasses count) along the ray, passing over the entity
  // ignoreId; with firstHitOnly the nearest other entity blocks the ray. Null when nothing answers.
  virtual std::shared_ptr<core::Entity> raycast2(const math::Vector2D& origin, const math::Vector2D& direction,
                                                 double distance, std::int32_t classId, std::int32_t ignoreId,
                                                 bool firstHitOnly) {
    (void)origin, (void)direction, (void)distance, (void)classId, (void)ignoreId, (void)firstHitOnly;
    return nullptr;
  }
  // Takes every body out of the simulation; listeners stay.
  virtual void cleanup() {}
  // Takes the object's body out of the simulation.
  virtual void destroyPhysics(const std::shared_ptr<core::IPhysics>& physics) = 0;
  // One physics step of 1 / the logic rate.
  virtual void update() {}
  // Redraws the debug view of the bodies' shapes.
  virtual void render() {}
  // The merger of static rectangle colliders, or none.
  virtual std::shared_ptr<CollisionMerger> get_collisionMerger() const { return nullptr; }
};

}  // namespace sim
