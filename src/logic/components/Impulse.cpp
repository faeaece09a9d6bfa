/*
 * Specialises Motor with its own labels and messages, and delivers the push as a physics impulse.
 */
#include "logic/components/Impulse.hpp"

#include "core/IPhysics.hpp"

namespace logic::components {

REGISTER_NODE("logic.components.Impulse", logic::components::Impulse);

namespace {

const Motor::Kind& impulseKind() {
  static const Motor::Kind kind{"Impulse", "spring.png", "", "This object is not movable, so Impulse will have no effect.",
                                "ERROR - cannot add impluse to non-physical object"};
  return kind;
}

}  // namespace

Impulse::Impulse(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Motor(entityClass, record, impulseKind()) {}

// Passes both components on unchanged, so any scaling must be done before this call.
void Impulse::push(core::IPhysics& physics, double x, double y) { physics.applyImpulse(x, y); }

}  // namespace logic::components
