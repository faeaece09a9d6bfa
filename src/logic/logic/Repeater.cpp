#include "logic/logic/Repeater.hpp"

#include "logic/Port.hpp"
#include "platform/system/Trace.hpp"

namespace logic::logic {

REGISTER_NODE("logic.logic.Repeater", Repeater)

Repeater::Repeater(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Repeater", .iconName = "arrow_repeat.png", .inputCount = 2, .outputCount = 2,
                     .inputNames = {"count", "in"}, .outputNames = {"out", "done"}, .passIndices = {false, true}}) {
  serializable(record, {"repeatCount"});
}

const NodePropertyTable& Repeater::properties() const {
  static const NodePropertyTable table =
      PropertyTable<Repeater>(Node::baseProperties()).member("repeatCount", &Repeater::repeatCount).table();
  return table;
}

void Repeater::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                        const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (index == 0) {
    if (entity) {
      states.insert_or_assign(entity, intOf(num));
      joinNodeRefs(entity);
    } else {
      TRACE("ERROR: repeat count without an entity at " + toString() + "; skipped");
    }
    endProfile();
    return;
  }
  const auto own = entity ? states.find(entity) : states.end();
  const std::int32_t count = own != states.end() ? own->second : repeatCount;
  endProfile();
  // Every copy goes through the chain's bounds, so a count beyond them (a huge count, or this block reached
  // again from its own "out") ends with the chain's one trace, as does a legitimate count past the chain's
  // length bound. Once the chain is cut nothing more would arrive anywhere: stop repeating, and send no
  // "done". With nothing linked there is nothing to repeat.
  if (!outputs.empty() && !outputs[0]->links.empty()) {
    for (std::int32_t k = 0; k < count; ++k) {
      evaluateOutputs(entity, 0, num, str, list);
      if (signalCut()) return;
    }
  }
  evaluateOutputs(entity, 1, num, str, list);
}

void Repeater::onDespawn(const EntityPtr& entity) { states.erase(entity); }

void Repeater::reset(bool flag) {
  dropResettable(states);
  Node::reset(flag);
}

void Repeater::resetEntity(const EntityPtr& entity) { states.erase(entity); }

}  // namespace logic::logic
