/*
 * Building the block changes settings on the whole entity class, so its bodies stay separate and
 * can turn. At run time a signal's number goes to the physics of the entity it arrives for, then
 * the signal leaves with its index, number, text and list unchanged.
 */
#include "logic/properties/Spin.hpp"

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/IPhysics.hpp"

namespace logic::properties {

REGISTER_NODE("logic.properties.Spin", Spin)

namespace {
NodeSetup spinSetup() {
  return NodeSetup{.name = "Spin", .iconName = "cd.png", .inputNames = {"set"}, .outputNames = {"spin"},
                   .passIndices = {true}};
}
}  // namespace

Spin::Spin(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record, spinSetup()) {
  set_active(true);
  if (entityClass) {
    entityClass->disjoin = true;  // a turning body cannot be merged into the static colliders
    entityClass->kinematicRotation = true;  // its image follows the body's angle
  }
  helpLinkOverride = "Spin";
}

void Spin::validate() {
  // Either flag is enough to clear the message, so a class that stands still but collides passes.
  const auto cls = get_entityClass();
  if (cls && (cls->get_moves() || cls->collides)) {
    errorMessage.reset();
  } else {
    errorMessage = "Objects with no physics will not spin";
  }
}

void Spin::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                    const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  // An entity without physics skips this step, yet its signal still goes on.
  if (entity && entity->physics) entity->physics->setRPS(numberOf(num));
  evaluateOutputs(entity, index, num, str, list);
}

}  // namespace logic::properties
