/*
 * Holds one number per entity and sends it on when asked. The first input stores a number and
 * stops there, the second sends the held one, the third adds to it and sends the sum; for the last
 * two, an entity without an entry starts from _startVal. Numbers stored by signals go through
 * roundForMode, while the start value is rounded by set_startVal but not when a record restores
 * it.
 */
#include "logic/logic/Value.hpp"

#include <cmath>

#include "base/RunState.hpp"
#include "logic/LiveMode.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace logic::logic {

REGISTER_NODE("logic.logic.Value", Value)

Value::Value(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Number", .inputCount = 3, .outputCount = 1, .inputNames = {"set", "get", "+"},
                     .outputNames = {"out"}, .passIndices = {false, true, true}}) {
  // A saved start value is kept as saved; a record without "roundMode" leaves the mode at 0, which rounds
  // nothing.
  serializable(record, {"startVal", "tag", "roundMode"});
}

const NodePropertyTable& Value::properties() const {
  // Goes through restoreStartVal, so it does not matter whether roundMode is restored before or
  // after it: a saved 2.5 stays 2.5, where set_startVal would make it 3 under ROUND_NEAREST.
  static const NodePropertyTable table = PropertyTable<Value>(Node::baseProperties())
                                             .accessor("startVal", &Value::get_startVal, &Value::restoreStartVal)
                                             .member("roundMode", &Value::roundMode)
                                             .table();
  return table;
}

double Value::roundForMode(const SignalNum& value) const {
  if (!value) return 0;
  const double v = *value;
  switch (roundMode) {
    case ROUND_NEAREST:
      // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
      return platform::system::num::toInt(std::floor(v + 0.5));
    case ROUND_UP:
      return platform::system::num::toInt(std::ceil(v));
    case ROUND_DOWN:
      return platform::system::num::toInt(std::floor(v));
    default:
      return v;
  }
}

double Value::set_startVal(double value) { return storeStartVal(roundForMode(value)); }

double Value::restoreStartVal(double value) { return storeStartVal(value); }

double Value::storeStartVal(double value) {
  _startVal = value;
  if (RunState::playOnly) return _startVal;
  if (RunState::live)
    for (auto& entry : states) entry.second = _startVal;
  setNumberText(_startVal);
  return _startVal;
}

void Value::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                     const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (!entity) {
    TRACE("evaluate called with null entity!");
    endProfile();
    return;
  }
  const double n = numberOf(num);
  auto it = states.find(entity);
  // No entry means the entity is new to this block or its entry was dropped by a reset; it is
  // joined before an entry is made.
  if (it == states.end()) joinNodeRefs(entity);
  const bool shown = RunState::live && LiveMode::watching(entity);
  if (index == 0) {
    const double stored = roundForMode(n);
    states.insert_or_assign(entity, stored);
    if (shown) setNumberText(stored);
    endProfile();
    return;
  }
  if (index == 2) {
    // The sum is rounded, not the addend: with ROUND_NEAREST, 1 + 0.4 stores 1, so repeated small
    // steps can leave the number where it is.
    const double sum = roundForMode((it == states.end() ? _startVal : it->second) + n);
    it = states.insert_or_assign(entity, sum).first;
    if (shown) setNumberText(sum);
  }
  if (it == states.end()) it = states.emplace(entity, _startVal).first;
  evaluateOutputs(entity, 0, it->second, std::nullopt, nullptr);
}

// The tag as it is: an undone edit gives back a block without a tag as it was saved.
void Value::syncState() { set_tag(_tag); }

void Value::onDespawn(const EntityPtr& entity) { states.erase(entity); }

void Value::reset(bool flag) {
  dropResettable(states);
  if (RunState::live) setNumberText(_startVal);
  Node::reset(flag);
}

// Keeps the entry, so the entity's next signal does not join it again, as it would after reset.
void Value::resetEntity(const EntityPtr& entity) {
  if (auto it = states.find(entity); it != states.end()) it->second = _startVal;
}

}  // namespace logic::logic
