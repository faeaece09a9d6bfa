#include "logic/properties/Enabled.hpp"

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/IPhysics.hpp"

namespace logic::properties {

REGISTER_NODE("logic.properties.Enabled", Enabled)

Enabled::Enabled(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Enabled", .iconName = "enabled.png", .inputCount = 2, .outputCount = 2,
                     .inputNames = {"true", "false"}, .outputNames = {"out", "out"}, .passIndices = {true, true}}) {
  if (entityClass) entityClass->disjoin = true;  // a body merged into the static colliders has no space of its own
  helpLinkOverride = "Enabled";
}

void Enabled::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                       const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (entity && entity->physics && !entity->physics->get_destroyed()) entity->physics->set_active(index == 0);
  evaluateOutputs(entity, index, num, str, list);
}

}  // namespace logic::properties
