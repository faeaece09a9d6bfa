/*
 * Gates signals with one state per entity, held in states and made from _startVal at the entity's
 * first signal. The first two inputs write the state and end there; the third goes on to the
 * output while the state is not 0. Despawn and reset erase entries instead of rewriting them, so
 * the next signal starts again from _startVal.
 */
#include "logic/logic/Switch.hpp"

#include "base/RunState.hpp"
#include "logic/LiveMode.hpp"
#include "logic/NodeGroup.hpp"
#include "platform/system/Trace.hpp"

namespace logic::logic {

REGISTER_NODE("logic.logic.Switch", Switch)

Switch::Switch(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Switch", .iconName = "switch.png", .inputCount = 3, .outputCount = 1,
                     .inputNames = {"off", "on", "in"}, .outputNames = {"out"}, .passIndices = {false, false, true}}) {
  serializable(record, {"_startVal", "dataType"});
}

const NodePropertyTable& Switch::properties() const {
  // "on" is a second view of _startVal: the record lists just _startVal, while a write to "on"
  // goes through set_on and also resets the entities.
  static const NodePropertyTable table = PropertyTable<Switch>(Node::baseProperties())
                                             .member("_startVal", &Switch::_startVal)
                                             .accessor("dataType", &Switch::get_dataType, &Switch::set_dataType)
                                             .accessor("on", &Switch::get_on, &Switch::set_on)
                                             .table();
  return table;
}

bool Switch::set_on(bool on) {
  // Changed before reset, which draws the icon from it and leaves dropped entries to start from
  // it.
  _startVal = on ? 1 : 0;
  reset(true);
  updateIcon(on);
  return on;
}

std::int32_t Switch::set_dataType(std::int32_t type) {
  _dataType = NodeGroup::portType(type, *this);
  setPortTypes(_dataType, {inputAt(2), outputAt(0)});
  return _dataType;
}

// Has to run before set_dataType: once _dataType holds the new type, the comparison finds no
// change and the links stay.
void Switch::invalidateLinks(std::int32_t type) {
  if (type == _dataType) return;
  dropLinksOf({outputAt(0), inputAt(2)});
}

void Switch::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                      const SignalList& list) {
  if (!entity) {
    TRACE("ERROR: switch signal without an entity at " + toString() + "; skipped");
    return;
  }
  auto& on = entryFor(states, entity, *this, [this] { return _startVal; });
  if (index == 0 || index == 1) {
    // The input's index is the state itself: 0 for off, 1 for on.
    on = index;
    if (RunState::live && LiveMode::watching(entity)) updateIcon(index == 1);
    endProfile();
    return;
  }
  // Only a signal that passes is highlighted and profiled.
  if (on == 0) {
    endProfile();
    return;
  }
  Node::evaluate(entity, index, num, str, list);
  evaluateOutputs(entity, 0, num, str, list);
}

void Switch::onDespawn(const EntityPtr& entity) { states.erase(entity); }

void Switch::reset(bool flag) {
  dropResettable(states);
  updateIcon(get_on());
  Node::reset(flag);
}

void Switch::resetEntity(const EntityPtr& entity) {
  states.erase(entity);
  updateIcon(get_on());
}

}  // namespace logic::logic
