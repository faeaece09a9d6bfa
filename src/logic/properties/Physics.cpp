/*
 * Writes a signal's number into the velocity of the entity's physics object, on one axis or along
 * the entity's forward vector. The constructor makes the class dynamic and keeps it apart from
 * merged colliders, so that there is a body to drive. An entity without physics is skipped, and
 * the signal goes on regardless.
 */
#include "logic/properties/Physics.hpp"

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/IPhysics.hpp"

namespace logic::properties {

REGISTER_NODE("logic.properties.Physics", Physics)

namespace {
NodeSetup velocitySetup() {
  return NodeSetup{.name = "Velocity", .iconName = "speedometer.png", .inputCount = 3, .outputCount = 3,
                   .inputNames = {"x", "y", "forward"}, .outputNames = {"out", "out", "out"},
                   .passIndices = {true, true, true}};
}
}  // namespace

Physics::Physics(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record, velocitySetup()) {
  set_active(true);
  if (entityClass) {
    entityClass->makeDynamic();
    entityClass->disjoin = true;  // a body whose velocity is set cannot be merged into the static colliders
  }
  helpLinkOverride = "Velocity";
}

// This only sets or clears the message; evaluate() does not consult it and checks for a physics
// object itself.
void Physics::validate() {
  const auto cls = get_entityClass();
  if (cls && (cls->get_moves() || cls->collides)) {
    errorMessage.reset();
  } else {
    errorMessage = "Objects with no physics cannot have velocity";
  }
}

void Physics::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                       const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (entity && entity->physics) {
    const double n = numberOf(num);
    auto& body = *entity->physics;
    switch (index) {
      case 0:
        body.set_velocityX(n);
        break;
      case 1:
        body.set_velocityY(n);
        break;
      case 2:
        // Both components are replaced: a forward vector of (0.6, 0.8) and the number 100 give a
        // velocity of (60, 80).
        body.set_velocityX(entity->forward.x * n);
        body.set_velocityY(entity->forward.y * n);
        break;
      default:
        break;
    }
  }
  evaluateOutputs(entity, index, num, str, list);
}

}  // namespace logic::properties
