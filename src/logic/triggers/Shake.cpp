/*
 * Registers a trigger block that stays silent: trigger hands over to an evaluate with an empty
 * body, and both the constructor and reset set _active to false.
 */
#include "logic/triggers/Shake.hpp"

namespace logic::triggers {

REGISTER_NODE("logic.triggers.Shake", Shake)

Shake::Shake(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Shake", .iconName = "iphone.png", .inputCount = 0, .outputCount = 1,
                     .outputNames = {"out"}}) {
  isTrigger = true;
  _active = false;
}

void Shake::trigger(const EntityPtr& entity, double now) {
  (void)now;
  evaluate(entity, 0, 1.0, std::nullopt, nullptr);
}

// No bookkeeping and no output: the block is inert.
void Shake::evaluate(const EntityPtr&, std::int32_t, const SignalNum&, const SignalStr&, const SignalList&) {}

void Shake::reset(bool flag) {
  // Cleared before the base reset, which therefore starts from an inactive block.
  _active = false;
  Node::reset(flag);
}

}  // namespace logic::triggers
