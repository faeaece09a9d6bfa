#pragma once
// The Collision trigger: fires when its entity touches another entity, of a target class (0: any) or one
// target entity. Its filter is a bit mask of the collision groups it listens to; the class's filter is the
// union of its Collision triggers' filters.
#include <cstdint>

#include "logic/Node.hpp"

namespace logic::triggers {

class Collision : public Node {
 public:
  // Built through the class registry ("logic.triggers.Collision"), which also enters it in the reset registry.
  Collision(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  std::int32_t get_collisionFilter() const { return collisionFilter; }
  // Level reset: the class learns what this trigger watches.
  void reset(bool flag) override;
  // Firing on collisions comes with the physics step's collision callbacks; nothing is recorded here yet.
  void trigger(const EntityPtr& entity, double now) override;
  // The collisions a trigger reacts to are kept on the entity, so an entity's reset leaves nothing here.
  void resetEntity(const EntityPtr& entity) override { (void)entity; }
  const NodePropertyTable& properties() const override;

  std::int32_t targetClassId = 0;
  std::int32_t targetEntityId = 0;
  std::int32_t collisionFilter = 15;
  bool collideWithEntity = false;
};

}  // namespace logic::triggers
