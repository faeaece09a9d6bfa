/*
 * Records which entities take part in networking and the last value each block holds for each of
 * them, then moves those values between this process and its peers. A block's uuid becomes its
 * position in the sorted uuid list, and that position is what travels. sendNodeValue stores a
 * value and hands the encoded message to the world's multiplayer controller;
 * handleSharedValueUpdate does the reverse, from index to uuid to record to block. The sync
 * methods replay stored values through the same send path. The value tables are keyed by entity
 * id, so unregistering an entity also purges its values.
 */
#include "util/NetworkRegistry.hpp"

#include <algorithm>

#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/IPhysics.hpp"
#include "game/World.hpp"
#include "logic/multiplayer/SharedValue.hpp"
#include "logic/triggers/MouseClick.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "server/MultiplayerController.hpp"
#include "server/PeerMsg.hpp"
#include "util/NetMouseInfo.hpp"

namespace util {

namespace {
// Never destroyed: Shared blocks held by statics of other units look it up from their destructors at exit.
std::shared_ptr<NetworkRegistry>& networkRegistrySlot() {
  static auto* instance = new std::shared_ptr<NetworkRegistry>();
  return *instance;
}
const platform::system::ResetRegistration resetOfNetworkRegistry{"util::NetworkRegistry", &NetworkRegistry::reset};

namespace num = platform::system::num;

// Takes null because expired weak references are printed through it too.
std::string entityText(const core::Entity* entity) { return entity ? entity->toString() : std::string("null"); }
}  // namespace

// The reference returned is to the slot itself, not to one particular registry: it reads null
// after reset() and names the new object after the next call. Copy the shared_ptr to keep one
// registry alive across a reset.
const std::shared_ptr<NetworkRegistry>& NetworkRegistry::get_instance() {
  auto& slot = networkRegistrySlot();
  if (!slot) slot = std::make_shared<NetworkRegistry>();
  return slot;
}

NetworkRegistry* NetworkRegistry::existing() { return networkRegistrySlot().get(); }

// The next use makes a fresh one.
void NetworkRegistry::reset() { networkRegistrySlot().reset(); }

// The latest registration under an id wins, since the map slot is simply overwritten.
void NetworkRegistry::registerEntity(const std::shared_ptr<core::Entity>& entity) {
  if (!entity) return;
  entities[entity->get_id()] = entity;
  if (entity->physics) entity->physics->registerCallbacks();
}

// An entity whose id has no entry is left wholly alone: its place in the sharing lists and its
// physics callbacks stay as they are.
void NetworkRegistry::unregisterEntity(const std::shared_ptr<core::Entity>& entity) {
  if (!entity) return;
  auto it = entities.find(entity->get_id());
  if (it == entities.end()) return;
  // Another entity may have taken the id since; its record is not this one's to drop.
  if (const auto held = it->second.lock(); held && held != entity) return;
  const std::int32_t id = entity->get_id();
  entities.erase(it);
  clearSharing(entity);
  if (entity->physics) entity->physics->unregisterCallbacks();
  // Values are dropped from each block so that a later entity given the same id does not inherit
  // them and syncNodes does not trip over an id without an entity. A record stays active even when
  // this empties it.
  for (auto& [uuid, record] : nodes) {
    auto value = record.values.find(id);
    if (value == record.values.end()) continue;
    // The trace reads through the iterator, so it has to come before the erase.
    TRACE("remove shared value " + num::intToString(value->second) + " of eid:" + num::intToString(id) +
          " from node:" + uuid);
    record.values.erase(value);
  }
}

// An entry whose entity has already died still counts as registered; entityById returns null for
// the same id. Use that one when the object is needed.
bool NetworkRegistry::isRegistered(std::int32_t entityId) const { return entities.count(entityId) != 0; }

std::shared_ptr<core::Entity> NetworkRegistry::entityById(std::int32_t entityId) const {
  auto it = entities.find(entityId);
  return it == entities.end() ? nullptr : it->second.lock();
}

// Clearing first keeps an entity in at most one of the two lists, and there only once, so a switch
// from pawn to shared needs no separate call.
void NetworkRegistry::setShared(const std::shared_ptr<core::Entity>& entity) {
  TRACE("set shared:" + entityText(entity.get()));
  clearSharing(entity);
  sharedEntities.push_back(entity);
}

void NetworkRegistry::setPawn(const std::shared_ptr<core::Entity>& entity) {
  clearSharing(entity);
  pawnEntities.push_back(entity);
}

// Owners are compared by locking each weak reference, so a null argument matches the first expired
// entry of each list.
void NetworkRegistry::clearSharing(const std::shared_ptr<core::Entity>& entity) {
  for (auto* list : {&sharedEntities, &pawnEntities})
    for (auto it = list->begin(); it != list->end(); ++it)
      if (it->lock() == entity) {
        // Erasing invalidates the iterator, so the inner loop must end here. One removal per list
        // is enough because setShared and setPawn clear before they add.
        list->erase(it);
        break;
      }
}

// --- Shared blocks ---

void NetworkRegistry::registerNode(const std::string& uuid, logic::Node* node) {
  // The index given here is provisional, as sortIds renumbers at once. Registering "b" gives it 0;
  // registering "a" next gives "a" 0 and moves "b" to 1. Don't keep an index while blocks are
  // still being registered.
  uuids.push_back(uuid);
  nodes[uuid] = NodeRecord{static_cast<std::int32_t>(uuids.size()) - 1, false, node, {}};
  sortIds();
}

// The pointer check matters when a newer block has registered under the same uuid: the old block's
// departure must not unhook its successor.
void NetworkRegistry::forgetNode(const std::string& uuid, const logic::Node* node) {
  auto it = nodes.find(uuid);
  if (it != nodes.end() && it->second.node == node) it->second.node = nullptr;
}

// Numbering by sorted uuid makes the indices independent of registration order, so two processes
// holding the same set of uuids agree on them without exchanging a table.
void NetworkRegistry::sortIds() {
  std::stable_sort(uuids.begin(), uuids.end());
  for (std::size_t i = 0; i < uuids.size(); ++i)
    if (auto it = nodes.find(uuids[i]); it != nodes.end()) it->second.index = static_cast<std::int32_t>(i);
}

// The -1 for an unknown uuid is not a usable index; handleSharedValueUpdate rejects negative ones.
std::int32_t NetworkRegistry::idForNode(const std::string& uuid) const {
  auto it = nodes.find(uuid);
  if (it == nodes.end()) {
    TRACE("ERROR: no node found for uuid:" + uuid);
    return -1;
  }
  return it->second.index;
}

// An empty result means no value is held, which differs from a stored 0. The tables are dumped
// only when the block is known but the entity has no value in it.
std::optional<std::int32_t> NetworkRegistry::getNodeValue(const std::string& uuid, std::int32_t entityId) {
  auto it = nodes.find(uuid);
  if (it == nodes.end()) {
    TRACE("ERROR: no node found for uuid:" + uuid);
    return std::nullopt;
  }
  auto value = it->second.values.find(entityId);
  if (value == it->second.values.end()) {
    TRACE("No value found for eid:" + num::intToString(entityId) + " in node:" + uuid);
    dumpTables();
    return std::nullopt;
  }
  return value->second;
}

// Local only: nothing is sent, but marking the record active lets a later sync send the value. The
// entity id is not checked against the registered entities.
void NetworkRegistry::updateNodeValue(std::int32_t entityId, const std::string& uuid, std::int32_t value) {
  auto it = nodes.find(uuid);
  if (it == nodes.end()) {
    TRACE("ERROR - attempted to update unregistered node!:" + uuid);
    return;
  }
  it->second.values[entityId] = value;
  it->second.active = true;
}

void NetworkRegistry::sendNodeValue(std::int32_t entityId, const std::string& uuid, std::int32_t value, bool send,
                                    const std::optional<std::string>& peer) {
  auto it = nodes.find(uuid);
  if (it == nodes.end()) {
    TRACE("ERROR - attempted to send unregistered node!:" + uuid);
    return;
  }
  // Stored before any check on sending, so the value survives with `send` false, without a
  // controller or after an encoding failure, and a later sync can still deliver it.
  it->second.values[entityId] = value;
  it->second.active = true;
  if (!send) return;
  const auto& world = game::World::_instance;
  const auto mpc = world ? world->multiplayer : nullptr;
  if (!mpc) {
    TRACE("ERROR - no multiplayer controller to send shared value of node:" + uuid);
    return;
  }
  server::PeerMsg msg(server::PeerMsg::SHARED_VAL);
  try {
    // The block travels as its index rather than its uuid, so the receiver must have the same
    // sorted list to find it.
    msg.data = serializer.serialize(std::make_shared<server::PeerMsgSharedVal>(entityId, it->second.index, value));
  } catch (const zbits::Error& e) {
    TRACE(std::string("ERROR - cannot encode shared value: ") + e.what());
    return;
  }
  if (peer)
    mpc->send(msg, true, *peer);
  else
    mpc->broadcast(msg, false);
}

// Only values of entities registered here go out; `mineOnly` keeps them to this client's pawns. Sending
// rewrites the value already held, so the walk's tables keep their shape.
void NetworkRegistry::syncNodes(const std::optional<std::string>& peer, bool mineOnly) {
  for (const auto& [uuid, record] : nodes) {
    if (!record.active) continue;
    for (const auto& [id, value] : record.values) {
      const auto entity = entityById(id);
      if (!entity) {
        // Silent under `mineOnly`, where an id without a live entity is simply not one of this
        // client's pawns.
        if (!mineOnly) TRACE("ERROR - cannot find registered entity for SharedValue update:" + num::intToString(id));
        continue;
      }
      // With `mineOnly`, only this client's pawns pass. Without it, non-pawns and own pawns pass,
      // and another client's pawn is skipped because its owner is the one to send it.
      const bool ownPawn = entity->get_isPawn() && entity->isMine;
      if (mineOnly ? !ownPawn : entity->get_isPawn() && !entity->isMine) continue;
      sendNodeValue(id, uuid, value, true, peer);
    }
  }
}

void NetworkRegistry::syncAllNodes(const std::optional<std::string>& peer) { syncNodes(peer, false); }

void NetworkRegistry::syncMyNodes() { syncNodes(std::nullopt, true); }

void NetworkRegistry::handleSharedValueUpdate(const server::PeerMsgSharedVal& payload,
                                              std::optional<std::int32_t> entityId,
                                              const std::optional<std::string>& peer) {
  // A caller that has mapped the sender's id to a local one passes it as `entityId`, and it then
  // replaces the id in the payload.
  const std::int32_t id = entityId ? *entityId : payload.entity;
  // The index comes from the network, so both ends of the range are checked before it is used; for
  // three uuids, -1 and 3 both give null and end in the error below.
  const std::string* uuid =
      payload.index >= 0 && static_cast<std::size_t>(payload.index) < uuids.size() ? &uuids[payload.index] : nullptr;
  auto record = uuid ? nodes.find(*uuid) : nodes.end();
  // A sender's run-time id names one of its own transient entities; without a mapping it names nothing here,
  // and guessing by class would write into an unrelated entity.
  if (!entityId && payload.entity < 0) {
    TRACE("ERROR - cannot find entity to map to transient ID " + num::intToString(payload.entity) +
          (peer ? " from:" + *peer : std::string()));
    return;
  }
  const auto entity = entityById(id);
  if (!entity) {
    TRACE("ERROR - entity not found in shared value update for id:" + num::intToString(id));
    dumpTables();
    return;
  }
  if (record == nodes.end()) {
    TRACE("ERROR - nodeInfo not found for uuid:" + (uuid ? *uuid : std::string("null")));
    return;
  }
  // A pawn's values belong to its owner: nobody else's copy may overwrite them, least of all this client's own.
  if (entity->get_isPawn() && (entity->isMine || (peer && entity->peerId != peer))) {
    // With the sender unknown, only the test for this client's own pawn can lead here.
    TRACE("ERROR - shared value for a pawn its sender does not own, eid:" + num::intToString(id) +
          (peer ? " from:" + *peer : std::string()));
    return;
  }
  // Kept even when the block is gone or cleaned, so getNodeValue and later syncs still see it.
  record->second.values[id] = payload.value;
  record->second.active = true;
  auto* block = record->second.node;
  if (!block || block->get_cleaned()) return;
  const auto keep = block->weak_from_this().lock();  // alive through its own signals
  // In play mode the value runs through the block for this entity; in other modes nothing is
  // evaluated and a SharedValue block just takes it as its start value.
  if (RunState::mode == RunState::PLAY_MODE)
    block->evaluate(entity, -1, static_cast<double>(payload.value), std::nullopt, nullptr);
  else if (auto* shared = dynamic_cast<logic::multiplayer::SharedValue*>(block))
    shared->set_startVal(payload.value);
}

// Records, indices and block pointers stay, so the numbering holds. Only the values go, and
// syncNodes skips each block until it gets a value again.
void NetworkRegistry::deactivateNodes() {
  for (auto& [uuid, record] : nodes) {
    TRACE("deactivate node " + uuid + " " + (record.node ? record.node->toString() : std::string("(gone)")));
    record.active = false;
    record.values.clear();
  }
}

void NetworkRegistry::dumpEntities() const {
  TRACE("----- registered network entities -----");
  for (const auto& [id, weak] : entities) TRACE(num::intToString(id) + ": " + entityText(weak.lock().get()));
}

void NetworkRegistry::dumpTables() const {
  TRACE("===== BEGIN NETWORK TABLES =====");
  TRACE("-- entities --");
  for (const auto& [id, weak] : entities) {
    const auto entity = weak.lock();
    // A dead entity and one without a class print the same text here; dumpEntities tells them
    // apart.
    TRACE(num::intToString(id) + ": " +
          (entity && entity->entityClass ? entity->entityClass->get_name() : std::string("(no class)")));
  }
  TRACE("-- uuids --");
  for (std::size_t i = 0; i < uuids.size(); ++i) TRACE(std::to_string(i) + ": " + uuids[i]);
  TRACE("-- nodes --");
  for (const auto& [uuid, record] : nodes) {
    TRACE(uuid + " index:" + num::intToString(record.index));
    for (const auto& [id, value] : record.values)
      TRACE("  eid:" + num::intToString(id) + " value:" + num::intToString(value));
  }
  TRACE("===== END NETWORK TABLES =====");
}

void NetworkRegistry::setNetMouseOut(std::int32_t x, std::int32_t y) {
  netMouseOut = math::Vector2D(x, y);
  netMouseOutDirty = true;
}

// The first report creates the record at the given position. Later ones move only the target, and
// getNetMouseIn brings the visible position towards it.
void NetworkRegistry::setNetMouseIn(const std::string& peer, std::int32_t x, std::int32_t y, std::int32_t sx,
                                    std::int32_t sy) {
  auto& info = netMouseIn[peer];
  if (!info) {
    info = std::make_shared<NetMouseInfo>(x, y, sx, sy);
    return;
  }
  info->targetX = x;
  info->targetY = y;
  info->sx = sx;
  info->sy = sy;
  info->dirty = true;
}

// Reading changes the state: each call halves the remaining distance, so 100 units become 50, then
// 25. Calling it twice in a frame doubles the easing speed. The dirty flag falls once both axes
// are less than 1 unit from the target, but the position is not snapped to it.
std::shared_ptr<NetMouseInfo> NetworkRegistry::getNetMouseIn(const std::string& peer) {
  auto it = netMouseIn.find(peer);
  if (it == netMouseIn.end() || !it->second) return nullptr;
  auto& info = *it->second;
  info.x += (info.targetX - info.x) * 0.5;
  info.y += (info.targetY - info.y) * 0.5;
  const double dx = info.targetX - info.x;
  const double dy = info.targetY - info.y;
  if (dx > -1 && dx < 1 && dy > -1 && dy < 1) info.dirty = false;
  return it->second;
}

// Uses find rather than the index operator, so asking about an unknown peer adds no empty record.
bool NetworkRegistry::isPeerNetMouseInDirty(const std::string& peer) const {
  auto it = netMouseIn.find(peer);
  return it != netMouseIn.end() && it->second && it->second->dirty;
}

bool NetworkRegistry::isNetMouseInDirty() const {
  for (const auto& [peer, info] : netMouseIn)
    if (info && info->dirty) return true;
  return false;
}

void NetworkRegistry::setNetClickIn(const std::string& peer, std::int32_t event, bool global, std::int32_t entityId) {
  TRACE("process incoming mouse click from " + peer + " event:" + num::intToString(event) +
        " global:" + (global ? "true" : "false") + " id:" + num::intToString(entityId));
  // The count is of records waiting: a replaced one was counted already, and counting it again would leave
  // the click blocks looking for a record that is not there.
  const bool replaced = !netMouseClicks.insert_or_assign(peer, NetClick{entityId, global, event}).second;
  // A peer has one waiting click and the newest wins. Two clicks from one peer leave the count at
  // 1, and a click from a second peer makes it 2. Whoever removes a record has to lower the count
  // with it.
  auto& pending = logic::triggers::MouseClick::netClickEvents;
  if (!replaced) pending = num::add(pending, 1);
  TRACE("NCE:" + num::intToString(pending));
}

}  // namespace util
