/*
 * Lets a signal through a single time per entity by keeping a mark for each one that has fired.
 * evaluate checks and sets the mark, and onDespawn, reset and resetEntity remove it, the two
 * resets only where mayForget agrees.
 */
#include "logic/triggers/Once.hpp"

#include <algorithm>

#include "core/Entity.hpp"

namespace logic::triggers {

REGISTER_NODE("logic.triggers.Once", Once)

Once::Once(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Once", .iconName = "lightning.png", .inputCount = 0, .outputCount = 1,
                     .outputNames = {"out"}}) {
  isTrigger = true;
  _active = true;
  serializable(record, {"resetOnLevelStart"});
}

void Once::trigger(const EntityPtr& entity, double now) {
  (void)now;
  evaluate(entity, 0, 1.0, std::nullopt, nullptr);
}

void Once::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                    const SignalList& list) {
  if (!entity || hasFired(entity)) return;
  Node::evaluate(entity, index, num, str, list);
  // The mark is set before the output runs, so a chain that leads back here for the same entity
  // stops at hasFired instead of recursing.
  entities.emplace(entity, true);
  // A spawned entity tells the block when it goes, so its mark goes with it.
  joinNodeRefs(entity);
  evaluateOutputs(entity, 0, 1.0, std::nullopt, nullptr);
}

void Once::onDespawn(const EntityPtr& entity) {
  if (auto it = entities.find(entity); it != entities.end()) entities.erase(it);
}

bool Once::mayForget(const std::shared_ptr<core::Entity>& entity) const {
  // Without resetOnLevelStart, a mark survives only for a living entity that refuses resets. An
  // expired weak reference locks to null and so counts as forgettable.
  return resetOnLevelStart || !entity || entity->get_canReset();
}

void Once::reset(bool flag) {
  (void)flag;
  std::erase_if(entities, [this](const auto& entry) { return mayForget(entry.first.lock()); });
}

void Once::resetEntity(const EntityPtr& entity) {
  if (!entity || !mayForget(entity)) return;
  onDespawn(entity);
}

const NodePropertyTable& Once::properties() const {
  static const NodePropertyTable table =
      PropertyTable<Once>(Node::baseProperties()).member("resetOnLevelStart", &Once::resetOnLevelStart);
  return table;
}

}  // namespace logic::triggers
