/*
 * Keeps one whole number per entity and shares changes of it with the connected peers. Local
 * signals and numbers from the network both pass through evaluate, told apart by the index
 * FROM_NETWORK. A change is entered in the NetworkRegistry under the entity's id and the block's
 * uuid and then sent to the peers. A received number equal to the held one skips both steps, which
 * keeps it from going round between clients without end.
 */
#include "logic/multiplayer/SharedValue.hpp"

#include "base/RunState.hpp"
#include "base/UUID.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "game/World.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "server/MultiplayerController.hpp"
#include "server/PeerController.hpp"
#include "util/NetworkRegistry.hpp"

namespace logic::multiplayer {

namespace num = platform::system::num;

REGISTER_NODE("logic.multiplayer.SharedValue", SharedValue)

namespace {
// Any class holding a Shared block is replicated; marked before the block is built.
const EntityClassPtr& networked(const EntityClassPtr& cls) {
  if (cls) cls->networkEnabled = true;
  return cls;
}
}  // namespace

SharedValue::SharedValue(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(networked(entityClass), record,
           NodeSetup{.name = "Shared", .iconName = "update.png", .inputCount = 2, .outputCount = 1,
                     .inputNames = {"send", "+"}, .outputNames = {"sync"}, .passIndices = {true, true}}) {
  serializable(record, {"startVal", "uuid", "tag"});
  // Has to come before registerNode, which files the block under it. A uuid from the record is
  // kept, so the block has the same key at the next load.
  if (uuid.empty()) uuid = util::UUID::uuid();
  util::NetworkRegistry::get_instance()->registerNode(uuid, this);
}

SharedValue::~SharedValue() {
  // existing() may give null, and then there is nothing to withdraw from.
  if (auto* registry = util::NetworkRegistry::existing()) registry->forgetNode(uuid, this);
}

const NodePropertyTable& SharedValue::properties() const {
  static const NodePropertyTable table =
      PropertyTable<SharedValue>(Node::baseProperties())
          .accessor("startVal", &SharedValue::get_startVal, &SharedValue::set_startVal)
          .member("uuid", &SharedValue::uuid)
          .table();
  return table;
}

std::int32_t SharedValue::set_startVal(std::int32_t value) {
  _startVal = value;
  if (RunState::playOnly) return value;
  // Changes the numbers held on this client; nothing is sent to the peers from here.
  if (RunState::live)
    for (auto& [entity, current] : states) current = value;
  return value;
}

void SharedValue::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                           const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (!entity) {
    TRACE("ERROR - SharedValue evaluate called with null entity!");
    return;
  }
  const bool fromNetwork = index == FROM_NETWORK;
  TRACE("SharedValue " + (_tag ? *_tag : std::string("null")) + " fromNetwork:" + num::boolToString(fromNetwork));
  // Another player's pawn takes its number from the network alone; a local signal on the copy here
  // would send the peers a number that its owner did not set.
  if (entity->get_isPawn() && !entity->isMine && !fromNetwork) {
    TRACE("Do not evaluate Shared block inside of someone else's Pawn");
    return;
  }
  bool changed = false;
  if (index == 0 || fromNetwork) {
    // Looked up before entryFor makes an entry: a new entity counts as changed even when the
    // number sent is 0.
    auto it = states.find(entity);
    // Compared before truncation: 2.9 is news to an entry of 2, though 2 is what is kept.
    changed = it == states.end() || static_cast<double>(it->second) != numberOf(num);
    entryFor(states, entity, *this, [] { return 0; }) = intOf(num);
  } else if (index == 1) {
    auto& entry = entryFor(states, entity, *this, [this] { return _startVal; });
    // An entity without an entry adds to the start value: start 5 and + 2.9 give 7. Adding 0
    // counts as a change too and is sent.
    entry = num::add(entry, intOf(num));
    changed = true;
  }
  TRACE("SharedValue n:" + num::numberToString(numberOf(num)) + " changed:" + num::boolToString(changed) +
        " eid:" + num::intToString(entity->get_id()));
  if (changed) {
    const std::int32_t value = states.at(entity);
    auto& registry = *util::NetworkRegistry::get_instance();
    registry.updateNodeValue(entity->get_id(), uuid, value);
    const auto& world = game::World::_instance;
    const auto mpc = world ? world->multiplayer : nullptr;
    if (!mpc || !mpc->peerController) {
      TRACE("Error - cannot update shared value without MultiplayerController & PeerController");
    } else {
      const auto peers = mpc->peerController->p2pPeers;  // a send may change the list
      for (const auto& peer : peers) registry.sendNodeValue(entity->get_id(), uuid, value, !fromNetwork, peer);
    }
  } else {
    TRACE("**** SKIP SharedValue UPDATE ****");
  }
  // Runs for an unchanged number too: 4 sent to an entry of 4 tells no peer but still gives 4 on
  // the output.
  if (auto it = states.find(entity); it != states.end())
    evaluateOutputs(entity, 0, static_cast<double>(it->second), std::nullopt, nullptr);
}

void SharedValue::onDespawn(const EntityPtr& entity) { states.erase(entity); }

void SharedValue::reset(bool flag) {
  dropResettable(states);
  Node::reset(flag);
}

// Rewrites an existing entry without telling the peers; reset drops entries instead, and a later +
// then starts from _startVal.
void SharedValue::resetEntity(const EntityPtr& entity) {
  if (auto it = states.find(entity); it != states.end()) it->second = _startVal;
}

}  // namespace logic::multiplayer
