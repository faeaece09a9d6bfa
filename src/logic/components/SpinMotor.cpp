/*
 * Turns a signal's number into an angular force on the entity's physics body and reports the
 * resulting rate of turn. Both outputs fire on every signal, first the unchanged input and then
 * the spin, even when the force was refused or there is no body.
 */
#include "logic/components/SpinMotor.hpp"

#include <cmath>
#include <string>

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/IPhysics.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace logic::components {

REGISTER_NODE("logic.components.SpinMotor", logic::components::SpinMotor);

SpinMotor::SpinMotor(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Spin Motor", .iconName = "tire.png", .inputCount = 1, .outputCount = 2,
                     .inputNames = {"force"}, .outputNames = {"force", "spin"}, .passIndices = {true}}) {
  helpLinkOverride = "SpinMotor";
  // A turned body must stay a body of its own.
  if (entityClass) entityClass->disjoin = true;
}

void SpinMotor::validate() {
  // The message is cleared again once the class moves, so validating repeatedly is fine.
  const auto cls = get_entityClass();
  if (cls && !cls->get_moves())
    errorMessage = "Motors only effect movable objects.";
  else
    errorMessage.reset();
}

void SpinMotor::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                         const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  double spin = 0;
  if (entity && entity->physics) {
    // An infinite or NaN force never reaches the body, while a signal without a number applies 0.
    if (num && !std::isfinite(*num))
      TRACE("ERROR - refusing spin force:" + platform::system::num::numberToString(*num));
    else
      entity->physics->applyAngularForce(num ? *num : 0.0);
    // Read after the force was applied; without a body the spin stays 0.
    spin = entity->physics->getRPS();
  } else {
    TRACE("ERROR - cannot add force to non-physics object");
  }
  evaluateOutputs(entity, 0, num, str, list);
  evaluateOutputs(entity, 1, spin, str, list);
}

}  // namespace logic::components
