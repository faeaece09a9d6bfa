/*
 * A trigger call feeds the number 1 into the block's own evaluate, which runs the base handling
 * and then fires the output.
 */
#include "logic/triggers/Always.hpp"

namespace logic::triggers {

REGISTER_NODE("logic.triggers.Always", Always)

Always::Always(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Always", .iconName = "battery.png", .inputCount = 0, .outputCount = 1,
                     .outputNames = {"out"}}) {
  isTrigger = true;
  _active = true;
  helpLinkOverride = "Always";
}

void Always::trigger(const EntityPtr& entity, double now) {
  (void)now;
  evaluate(entity, 0, 1.0, std::nullopt, nullptr);
}

void Always::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                      const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  // The incoming number, text and list stop here, only the index is kept.
  evaluateOutputs(entity, index, 1.0, std::nullopt, nullptr);
}

void Always::reset(bool flag) {
  // Set ahead of the base reset, whichever flag comes in.
  _active = true;
  Node::reset(flag);
}

}  // namespace logic::triggers
