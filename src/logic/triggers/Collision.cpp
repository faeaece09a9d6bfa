#include "logic/triggers/Collision.hpp"

#include "core/EntityClass.hpp"

namespace logic::triggers {

namespace {

// A block can enter the reset registry only once it is shared, so the factory does it.
const bool collisionRegistered = NodeRegistry::instance().add(
    "logic.triggers.Collision", [](const EntityClassPtr& entityClass, const platform::Dynamic& record) -> NodePtr {
      auto node = std::make_shared<Collision>(entityClass, record);
      Node::addToResetRegistry(node);
      return node;
    });

}  // namespace

Collision::Collision(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Collision", .iconName = "collision.png", .inputCount = 0, .outputCount = 1,
                     .outputNames = {"hit"}}) {
  (void)collisionRegistered;
  isTrigger = true;
  serializable(record, {"targetClassId", "targetEntityId", "collisionFilter", "collideWithEntity"});
}

void Collision::reset(bool flag) {
  (void)flag;
  if (auto cls = get_entityClass()) cls->addCollisionTarget(collideWithEntity ? targetEntityId : targetClassId, collideWithEntity);
}

void Collision::trigger(const EntityPtr& entity, double now) {
  // The per-frame run has nothing to do: collisions reach the block from the physics step.
  (void)entity, (void)now;
}

const NodePropertyTable& Collision::properties() const {
  static const NodePropertyTable table = NodeProperties<Collision>(Node::baseProperties())
                                             .member("targetClassId", &Collision::targetClassId)
                                             .member("targetEntityId", &Collision::targetEntityId)
                                             .member("collisionFilter", &Collision::collisionFilter)
                                             .member("collideWithEntity", &Collision::collideWithEntity);
  return table;
}

}  // namespace logic::triggers
