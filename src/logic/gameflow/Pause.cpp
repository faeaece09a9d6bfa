/*
 * Turns its two input signals into pause and play calls on the shared game::World, and carries the
 * saved `rwp` flag to the entity class. The constructor restores the flag through the property
 * table, whose setter goes by way of set_rwp(), so building the block from a record already
 * reaches the class's behaviour component. evaluate() runs the base step, calls the world and then
 * sends the signal on.
 */
#include "logic/gameflow/Pause.hpp"

#include "core/EntityClass.hpp"
#include "game/World.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

REGISTER_NODE("logic.gameflow.Pause", logic::gameflow::Pause);

namespace logic::gameflow {

Pause::Pause(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Pause", .iconName = "pause.png", .inputCount = 2, .outputCount = 2,
                     .inputNames = {"pause", "play"}, .outputNames = {"out", "out"}}) {
  // Done in this constructor's body because the virtual properties() reaches Pause's own table
  // only once the Node part is built.
  serializable(record, {"rwp"});
}

const NodePropertyTable& Pause::properties() const {
  static const NodePropertyTable table =
      PropertyTable<Pause>(Node::baseProperties())
          // Strict like every saved flag; the setter writes the class's component again.
          .accessor("rwp", [](Pause& block) { return platform::Dynamic(block.get_rwp()); },
                    [](Pause& block, const platform::Dynamic& v) { block.set_rwp(savedFlag(v)); })
          .table();
  return table;
}

bool Pause::set_rwp(bool value) {
  _rwp = value;
  TRACE(std::string("SET RWP:") + platform::system::num::boolToString(value));
  const auto cls = get_entityClass();
  // Without a class or a component the flag is still kept in `_rwp`; only the copy is skipped.
  if (cls && cls->behaviorComponent) {
    TRACE("RWP OK! for eclass:" + cls->get_name());
    cls->behaviorComponent->runWhenPaused = value;
  }
  return _rwp;
}

void Pause::reset(bool flag) {
  _active = true;
  Node::reset(flag);
}

void Pause::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                     const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  const auto world = game::World::_instance;
  // With no world neither output fires. This exit skips evaluateOutputs(), so it calls
  // endProfile() itself.
  if (!world) {
    TRACE("ERROR: Pause without a game world; skipped");
    endProfile();
    return;
  }
  // Index 0 pauses and leaves by output 0; every other index plays and leaves by output 1.
  const bool pausing = index == 0;
  if (pausing)
    world->pause();
  else
    world->play();
  TRACE(std::string("[Paused]:") + (pausing ? "pause" : "play"));
  evaluateOutputs(entity, pausing ? 0 : 1, num, str, list);
}

}  // namespace logic::gameflow
