/*
 * Turns the number of a signal into a force on the entity's body and then forwards the signal. The
 * input index picks the direction in evaluate, which also refuses unusable forces, and the virtual
 * push applies the result. A derived block can therefore pass its own Kind and override push
 * without repeating those checks.
 */
#include "logic/components/Motor.hpp"

#include <cmath>

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/IPhysics.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace logic::components {

namespace num = platform::system::num;

REGISTER_NODE("logic.components.Motor", logic::components::Motor);

namespace {

const Motor::Kind& motorKind() {
  // Motor keeps only a reference to its Kind, so the object has to outlive the blocks; a
  // function-local static does, and is ready at first use.
  static const Motor::Kind kind{"Push Motor", "gears.png", "PushMotor", "Motors only effect movable objects.",
                                "ERROR - cannot add force to non-physics object"};
  return kind;
}

}  // namespace

Motor::Motor(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Motor(entityClass, record, motorKind()) {}

Motor::Motor(const EntityClassPtr& entityClass, const platform::Dynamic& record, const Kind& kind)
    : Node(entityClass, record,
           NodeSetup{.name = kind.name, .iconName = kind.icon, .inputCount = 3, .outputCount = 3,
                     .inputNames = {"x", "y", "forward"}, .outputNames = {"out", "out", "out"},
                     .passIndices = {true, true, true}}),
      kind_(kind) {
  helpLinkOverride = kind.helpLink;
  // A pushed body must stay a body of its own.
  if (entityClass) entityClass->disjoin = true;
}

void Motor::validate() {
  const auto cls = get_entityClass();
  if (cls && !cls->get_moves())
    errorMessage = kind_.notMovable;
  else
    errorMessage.reset();
}

void Motor::push(core::IPhysics& physics, double x, double y) { physics.applyForce(x, y); }

void Motor::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                     const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (entity && entity->physics) {
    // An absent number counts as 0 and still goes through push.
    const double n = num ? *num : 0.0;
    double x = 0;
    double y = 0;
    if (index == 0) {
      x = n;
    } else if (index == 1) {
      y = -n;  // level y grows downwards: a positive push goes up the screen
    } else if (index == 2) {
      // A number of 10 with forward (0.6, 0.8) gives the force (6, 8).
      x = n * entity->forward.x;
      y = n * entity->forward.y;
    }
    // The finite test looks at the products, so it also catches an overflowing multiplication.
    if (index < 0 || index > 2) {
      // no direction: nothing to push
    } else if (!std::isfinite(x) || !std::isfinite(y)) {
      TRACE(std::string("ERROR - refusing push of ") + num::numberToString(n) + " on " + entity->toString());
    } else {
      push(*entity->physics, x, y);
    }
  } else {
    TRACE(kind_.noPhysics);
  }
  // Reached on every path: a refused push or a missing body does not stop the signal.
  evaluateOutputs(entity, index, num, str, list);
}

}  // namespace logic::components
