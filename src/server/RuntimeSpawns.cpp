// Networked objects that appear and disappear while the game runs: this client's own pawns, the host's shared
// objects (on its own or at a peer's request), and the despawns of both.
#include <algorithm>
#include <cmath>

#include "assets/Image.hpp"
#include "base/Limits.hpp"
#include "base/UUID.hpp"
#include "base/events/SpawnEvent.hpp"
#include "base/math/Vector2D.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/IPhysics.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "platform/display/Tile.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "server/MultiplayerController.hpp"
#include "util/NetworkRegistry.hpp"

namespace server {

namespace {
using platform::system::num::numberToString;
using platform::system::num::toInt;

// Null while there is no world or library, so callers need only one test before they use the
// class.
std::shared_ptr<core::EntityClass> classById(std::int32_t classId) {
  const auto world = game::World::_instance;
  return world && world->library ? world->library->byId(classId) : nullptr;
}

bool live(const std::shared_ptr<core::Entity>& entity) { return entity && !entity->get_cleaned(); }
}  // namespace

// The message is marked as a pawn and carries zero velocity, rotation and value; only position and
// attach id are passed on. Unlike onSharedObjectSpawn, it also keeps the message in
// dynamicSpawnList for peers that join later.
void MultiplayerController::dynamicPawnSpawn(const std::shared_ptr<core::Entity>& entity, std::int32_t x,
                                             std::int32_t y, std::int32_t attachId) {
  if (!live(entity)) {
    TRACE("ERROR - cannot announce a pawn that is gone");
    return;
  }
  util::NetworkRegistry::get_instance()->setPawn(entity);
  auto spawn = std::make_shared<PeerMsgSpawn>(entity->entityClass->get_id(), entity->get_id(), true, x, y, 0, 0, 0, 0,
                                              attachId);
  // Sent before the peer controller and the list are checked, so peers already connected hear of
  // the pawn even when it cannot be kept for later joiners.
  broadcast(PeerMsg(PeerMsg::SPAWN), true, spawn);
  TRACE("add pawn " + std::to_string(entity->get_id()) + " to the dynamic spawn list");
  if (!peerController) {
    TRACE("ERROR! peer controller is null");
    return;
  }
  auto& list = peerController->dynamicSpawnList;
  if (list.size() >= MAX_DYNAMIC_SPAWNS) {
    TRACE("ERROR - dynamic spawn list full (" + std::to_string(MAX_DYNAMIC_SPAWNS) +
          "), later joiners will not see pawn " + std::to_string(entity->get_id()));
    return;
  }
  list.push_back(std::move(spawn));
}

// Nothing is created locally here. The request is broadcast, and handleRemoteSpawnReq on each
// receiver ignores it unless that client is host.
void MultiplayerController::requestSpawnFromHost(std::int32_t classId, std::int32_t x, std::int32_t y,
                                                 std::int32_t value) {
  broadcast(PeerMsg(PeerMsg::SPAWN_REQ), true, std::make_shared<PeerMsgSpawnReq>(classId, x, y, value));
}

// Host side of requestSpawnFromHost. Role, class and level are checked first and mayKeepAnother
// last, because a true answer from it uses up one of the peer's spawns for this second.
void MultiplayerController::handleRemoteSpawnReq(const PeerMsgSpawnReq& payload, const std::string& peer) {
  // A flood of requests to a client that is not host, or for no class, is traced once a second.
  if (!isHost()) {
    refuseSpawn(peer, NOT_HOST, "ignore spawn requests, since I'm not the host right now");
    return;
  }
  const auto cls = classById(payload.classId);
  if (!cls) {
    refuseSpawn(peer, NO_CLASS, "ERROR - attempt to spawn unknown entity class:" + std::to_string(payload.classId));
    return;
  }
  const auto level = game::World::currentLevel();
  if (!level) {
    TRACE("ERROR - no level to spawn requested " + cls->get_name() + " in");
    return;
  }
  if (!mayKeepAnother(peer)) return;
  TRACE("spawn requested " + cls->get_name() + " at " + std::to_string(payload.x) + "," + std::to_string(payload.y));
  auto entity = cls->createEntity(payload.x, payload.y, true);
  // Id and start value must be set before onSharedObjectSpawn below, which copies both into the
  // message for the peers.
  entity->set_id(util::UUID::nextTransientId());
  entity->startValue = payload.v;
  level->insert(entity);
  if (entity->physics) entity->physics->moveTo(payload.x, payload.y);
  cls->dispatchEvent(std::make_shared<events::SpawnEvent>(entity));
  // Indexing alone gives the peer an empty id map if it had none. The entity is not entered there,
  // since its id is this client's own and needs no translation; requestedSpawns counts it against
  // the peer instead.
  netIdMap[peer];
  // Held weakly, so this list never keeps an entity alive; mayKeepAnother removes the dead entries
  // before it counts.
  requestedSpawns[peer].push_back(entity);
  entity->updateNetworking();
  onSharedObjectSpawn(entity);
}

// Announces an entity that already exists here, reading its present position, velocity, rotation
// and start value. Call it after the entity is placed and has its final id.
void MultiplayerController::onSharedObjectSpawn(const std::shared_ptr<core::Entity>& entity, std::int32_t attachId) {
  if (!live(entity)) {
    TRACE("ERROR - cannot announce a shared object that is gone");
    return;
  }
  // Stays 0,0 for an entity without physics.
  math::Vector2D velocity(0, 0);
  if (entity->physics) entity->physics->getLinearVelocity(velocity);
  const auto origin = entity->get_fastOrigin();
  // Rotation is rounded to the nearest whole number, halves upwards: 89.5 becomes 90 and -89.5
  // becomes -89.
  auto spawn = std::make_shared<PeerMsgSpawn>(entity->entityClass->get_id(), entity->get_id(), false, toInt(origin.x),
                                              toInt(origin.y), velocity.x, velocity.y,
                                              toInt(std::floor(entity->get_rot() + 0.5)), toInt(entity->startValue),
                                              attachId);
  TRACE("Broadcast new object spawn from HOST");
  broadcast(PeerMsg(PeerMsg::SPAWN), true, spawn);
}

// Receiving side of dynamicPawnSpawn and onSharedObjectSpawn. A pawn goes straight to spawnPawn; a
// shared object must first pass the ownership and velocity checks, then is built here under a
// local id and recorded so that a later despawn can find it.
void MultiplayerController::handleRemoteSpawn(const PeerMsgSpawn& payload, const std::string& peer) {
  const auto cls = classById(payload.classId);
  if (!cls) {
    TRACE("ERROR - remote peer spawned unknown entity class:" + std::to_string(payload.classId));
    return;
  }
  const auto level = game::World::currentLevel();
  if (!level) {
    TRACE("ERROR - no level for the spawn of " + peer + ": " + payload.toString());
    return;
  }
  if (payload.pawn) {
    if (!mayKeepAnother(peer)) return;
    TRACE("dynamic pawn spawned by remote peer");
    spawnPawn(peer, cls, payload.entityId, payload.x, payload.y, payload.attach);
    return;
  }
  // Shared objects are the followed host's to make, except one hung on the sender's own pawn: its owner makes that.
  const auto holder = payload.attach == 0 ? nullptr : attachHolder(peer, payload.attach);
  // With attach id 0 the holder is null, so this is false and only the followed host may spawn. If
  // peer A hangs an object on the pawn whose peerId is A, it is accepted even though A is not
  // host.
  const bool onOwnPawn = holder && holder->get_isPawn() && holder->peerId == peer;
  if (!onOwnPawn && (isHost() || !followedHost || *followedHost != peer)) {
    TRACE("ERROR - shared object spawn from " + peer + ", who is not the host this client follows, dropped: " +
          payload.toString());
    return;
  }
  // Catches infinities as well as NaN, before an entity exists that would need cleaning up and
  // before the peer's budget is charged.
  if (!std::isfinite(payload.vx) || !std::isfinite(payload.vy)) {
    TRACE("ERROR - spawn with a velocity that is not a number, skipped: " + payload.toString());
    return;
  }
  if (!mayKeepAnother(peer)) return;
  TRACE("remote spawn " + payload.toString() + " at " + std::to_string(payload.x) + "," + std::to_string(payload.y) +
        " v:" + numberToString(payload.vx) + "," + numberToString(payload.vy) + " r:" + std::to_string(payload.r));
  auto entity = cls->createEntity(payload.x, payload.y, true);
  // The sender's entity id is not used for the entity itself; the map entry made at the end
  // translates it to this local one.
  entity->set_id(util::UUID::nextTransientId());
  entity->startValue = payload.v;
  if (payload.attach == 0) {
    level->insert(entity);
  } else {
    TRACE("Remote object is attached");
    if (!holder) {
      TRACE("ERROR - cannot find entity to hold attachment. Bail!");
      entity->cleanup();  // never placed: nothing else holds it
      return;
    }
    // An attached object is not inserted into the level, so its physics are built here with the
    // level's simulator. This comes before the move and velocity calls below, which need the
    // physics to be in place.
    entity->attachedTo = holder;
    entity->rebuildPhysics(level->simulator);
    entity->pivotAtPictureMiddle();
    holder->attach(entity);
  }
  if (entity->physics) {
    entity->physics->moveTo(payload.x, payload.y);
    entity->physics->set_velocityX(payload.vx);
    entity->physics->set_velocityY(payload.vy);
  }
  entity->rotate(payload.r, false, true);
  cls->dispatchEvent(std::make_shared<events::SpawnEvent>(entity));
  // Keyed by peer and then by the sender's id. If the peer's object 70 becomes 12 here, a despawn
  // of 70 from that peer leads to 12. Registering the entity next lets entityById resolve the 12.
  netIdMap[peer][payload.entityId] = entity->get_id();
  util::NetworkRegistry::get_instance()->registerEntity(entity);
}

// Tells the peers, then removes the kept spawn message so that later joiners are not told of an
// object that is gone. Without a peer controller neither happens.
void MultiplayerController::onSharedObjectDespawn(std::int32_t entityId) {
  TRACE("Despawn Shared entity:" + std::to_string(entityId));
  if (!peerController) {
    TRACE("ERROR! peer controller is null");
    return;
  }
  broadcastEvent(PeerMsgEvent::DESPAWN, entityId);
  std::erase_if(peerController->dynamicSpawnList, [&](const std::shared_ptr<PeerMsgSpawn>& spawn) {
    if (!spawn || spawn->entityId != entityId) return false;
    TRACE("Remove spawn message from dynamic spawn list");
    return true;
  });
}

// Turns the sender's id into the local entity through netIdMap, then undoes what the spawn did. An
// id the peer's map does not hold leaves the entity null and ends at the live test.
void MultiplayerController::handleRemoteDespawn(const std::string& peer, std::int32_t entityId) {
  TRACE("remote despawn of " + std::to_string(entityId) + " from " + peer);
  const auto map = netIdMap.find(peer);
  if (map == netIdMap.end()) {
    TRACE("ERROR - got despawn event for peer without pawn map:" + peer);
    return;
  }
  std::shared_ptr<core::Entity> entity;
  if (const auto local = map->second.find(entityId); local != map->second.end()) {
    entity = util::NetworkRegistry::get_instance()->entityById(local->second);
    // Erased before the live test, so the entry goes even when the entity has already disappeared
    // here.
    map->second.erase(local);
  }
  if (!live(entity)) {
    TRACE("ERROR - remote despawn found id but not entity!");
    return;
  }
  // Mirrors the two ways of placing in handleRemoteSpawn: attached objects are detached from their
  // holder, others leave through the level. If the holder no longer exists the lock fails and the
  // level branch is taken.
  if (const auto holder = entity->attachedTo.lock()) {
    TRACE("remote detach");
    holder->detach(entity);
  } else {
    TRACE("remote despawn");
    if (const auto level = game::World::currentLevel()) level->despawn(entity);
  }
  util::NetworkRegistry::get_instance()->unregisterEntity(entity);
  dropGhost(*entity);
}

// The sender's own map is asked first, then a positive id is taken as it stands. So 40 without a
// map entry means the registry's entity 40, while -3 without one gives null. Null also stands for
// a dead holder or this client's own pawn.
std::shared_ptr<core::Entity> MultiplayerController::attachHolder(const std::string& peer, std::int32_t attachId) {
  const auto& registry = util::NetworkRegistry::get_instance();
  std::shared_ptr<core::Entity> holder;
  const auto map = netIdMap.find(peer);
  if (map != netIdMap.end() && map->second.contains(attachId))
    holder = registry->entityById(map->second.at(attachId));
  else if (attachId > 0)  // placed in the editor: the same id on every client
    holder = registry->entityById(attachId);
  // A run-time id of the sender names nothing here unless its map says so; nothing received touches own pawns.
  if (!live(holder) || (holder->isMine && holder->get_isPawn())) return nullptr;
  return holder;
}

// Adds up time steps and starts fresh budgets once a second is reached. Steps of 0.4 give 0.4,
// 0.8, 1.2; the third clears the budgets, and the extra 0.2 is discarded.
void MultiplayerController::spendSpawnSecond(double dt) {
  // A NaN or infinite step would end the second at once, and a negative one would stretch it.
  if (std::isfinite(dt) && dt > 0) spawnSecond_ += dt;
  if (spawnSecond_ < 1.0) return;
  spawnSecond_ = 0;
  // A single refusal was already traced by refuseSpawn, so only peers with two or more get a
  // summary.
  for (const auto& [peer, budget] : spawnBudgets_)
    if (budget.refused > 1)
      TRACE("ERROR - " + std::to_string(budget.refused) + " spawns from " + peer + " refused in the last second");
  spawnBudgets_.clear();
}

// Finds or creates the peer's budget for the current second. The pointer is good only until
// spendSpawnSecond clears the budgets, so do not store it.
MultiplayerController::SpawnBudget* MultiplayerController::spawnBudgetOf(const std::string& peer) {
  // Only the peers that take part send spawns; past that many in a second the rest are refused untraced.
  if (spawnBudgets_.size() >= core::limits::SESSION_PLAYERS.max && !spawnBudgets_.contains(peer)) return nullptr;
  return &spawnBudgets_[peer];
}

// Always answers false, so a caller can return its result directly. Each reason is a bit in
// budget.traced: fifty NOT_HOST requests in one second trace the text once and count 50 for the
// summary.
bool MultiplayerController::refuseSpawn(const std::string& peer, SpawnRefusal why, const std::string& text) {
  SpawnBudget* const found = spawnBudgetOf(peer);
  if (!found) return false;
  SpawnBudget& budget = *found;
  ++budget.refused;
  if (!(budget.traced & why)) TRACE(text);
  budget.traced |= why;
  return false;
}

// Checks the rate, then the room in the level, then what the peer already keeps here. A true
// answer counts as a spawn taken, so call it once per spawn, after the other checks.
bool MultiplayerController::mayKeepAnother(const std::string& peer) {
  SpawnBudget* const budget = spawnBudgetOf(peer);
  if (!budget) return false;
  // Only granted spawns raise the taken count; refused ones do not use up the rate.
  if (budget->taken >= core::limits::PEER_SPAWNS_PER_SECOND.max)
    return refuseSpawn(peer, OVER_RATE,
                       "ERROR - " + peer + " spawn refused: " + std::to_string(core::limits::PEER_SPAWNS_PER_SECOND.max) +
                           " in a second (" + core::limits::PEER_SPAWNS_PER_SECOND.name + ")");
  if (const auto level = game::World::currentLevel();
      level && static_cast<std::int64_t>(level->entities.size()) >= core::limits::LEVEL_ENTITIES.max)
    return refuseSpawn(peer, LEVEL_FULL,
                       "ERROR - " + peer + " spawn refused: the level holds its most entities (" +
                           core::limits::LEVEL_ENTITIES.name + ")");
  const auto& registry = util::NetworkRegistry::get_instance();
  std::size_t kept = 0;
  if (const auto map = netIdMap.find(peer); map != netIdMap.end()) {
    // Entries of entities that went away here count for nothing; past the cap they are dropped.
    if (map->second.size() >= MAX_ENTITIES_PER_PEER)
      std::erase_if(map->second, [&](const auto& entry) { return !live(registry->entityById(entry.second)); });
    kept += map->second.size();
  }
  // Objects the host made at this peer's request share one cap with those the peer announced
  // itself: two mapped and three requested count as five.
  if (const auto asked = requestedSpawns.find(peer); asked != requestedSpawns.end()) {
    std::erase_if(asked->second, [](const std::weak_ptr<core::Entity>& e) { return !live(e.lock()); });
    kept += asked->second.size();
  }
  if (kept >= MAX_ENTITIES_PER_PEER)
    return refuseSpawn(peer, KEEPS_TOO_MANY,
                       "ERROR - " + peer + " spawn refused: it keeps " + std::to_string(kept) + " entities alive here (" +
                           core::limits::PEER_ENTITIES.name + " " + std::to_string(MAX_ENTITIES_PER_PEER) + ")");
  ++budget->taken;
  return true;
}

}  // namespace server
