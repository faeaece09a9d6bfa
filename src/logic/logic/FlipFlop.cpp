/*
 * Keeps an output index per entity in `states` and sends "in" signals to that output. Both kinds
 * of signal create a missing entry from initialState, and only "next" changes it. Reset and
 * despawn drop entries, so an entity starts over from initialState as it stands at its next
 * signal.
 */
#include "logic/logic/FlipFlop.hpp"

#include "base/RunState.hpp"
#include "logic/LiveMode.hpp"
#include "platform/system/Trace.hpp"

namespace logic::logic {

REGISTER_NODE("logic.logic.FlipFlop", FlipFlop)

FlipFlop::FlipFlop(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Toggle", .iconName = "toggle.png", .inputCount = 2, .outputCount = 2,
                     .inputNames = {"next", "in"}, .outputNames = {"out1", "out2"}, .passIndices = {false, true}}) {
  serializable(record, {"loop", "initialState"});
}

const NodePropertyTable& FlipFlop::properties() const {
  static const NodePropertyTable table = PropertyTable<FlipFlop>(Node::baseProperties())
                                             .flag("loop", &FlipFlop::loop)
                                             .member("initialState", &FlipFlop::initialState)
                                             .table();
  return table;
}

void FlipFlop::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                        const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (!entity) {
    TRACE("ERROR: toggle signal without an entity at " + toString() + "; skipped");
    endProfile();
    return;
  }
  std::int32_t& current = entryFor(states, entity, *this, [this] { return initialState; });
  if (index == 0) {
    // With two outputs and `loop`, the index goes 0, 1, then reaches 2 and wraps to 0. Without
    // `loop`, 1 goes to 2 and is put back to 1. The first test keeps an index already past the end
    // from growing further.
    const auto count = static_cast<std::int32_t>(outputs.size());
    if (current < count) ++current;
    if (current >= count) current = loop ? 0 : 1;
    if (RunState::live && LiveMode::watching(entity)) updateIcon(current == 0);
    endProfile();
    return;
  }
  evaluateOutputs(entity, current, num, str, list);
}

void FlipFlop::onDespawn(const EntityPtr& entity) { states.erase(entity); }

void FlipFlop::reset(bool flag) {
  // Shows the starting output again, since live mode may have left the icon on a watched entity's
  // state.
  updateIcon(initialState == 0);
  dropResettable(states);
  Node::reset(flag);
}

void FlipFlop::resetEntity(const EntityPtr& entity) { states.erase(entity); }

}  // namespace logic::logic
