/*
 * Removes the signalling entity by the route that fits how it is held, then fires the output of
 * the same index. A signal without an entity ends early and fires nothing.
 */
#include "logic/components/Destroyer.hpp"

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/Particle.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/system/Trace.hpp"

REGISTER_NODE("logic.components.Destroyer", logic::components::Destroyer)

namespace logic::components {

Destroyer::Destroyer(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Destroyer", .iconName = "cross.png", .inputCount = 1, .outputCount = 1,
                     .inputNames = {"destroy"}, .outputNames = {"out"}, .passIndices = {true}}) {
  // The class can be null, and then there is nothing to mark.
  if (entityClass) entityClass->disjoin = true;
  helpLinkOverride = "Destroyer";
}

void Destroyer::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                         const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (!entity) {
    TRACE("ERROR: destroy signal without an entity at " + toString() + "; skipped");
    endProfile();
    return;
  }
  // The order matters: an attached entity has to leave through its holder, so the level is asked
  // only when neither a particle nor a holder is found. A link whose target is gone locks to null
  // and falls through to the next test.
  if (const auto particle = entity->particle.lock()) {
    particle->deactivate();
  } else if (const auto holder = entity->attachedTo.lock()) {
    holder->detach(entity);
  } else if (const auto level = game::World::get_instance()->get_level()) {
    level->despawn(entity);
  } else {
    TRACE("ERROR: no level to destroy " + entity->toString() + " in");
  }
  // Reached without a level too, so the chain goes on even when nothing was removed.
  evaluateOutputs(entity, index, num, str, list);
}

}  // namespace logic::components
