// Who is in this client's level, and the copies of the other clients' pawns.
#include <algorithm>

#include "base/RunState.hpp"
#include "base/UUID.hpp"
#include "base/events/RtcEvent.hpp"
#include "base/events/SpawnEvent.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/NapePhysics.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "input/KeyHandler.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Tile.hpp"
#include "platform/physics/Body.hpp"
#include "platform/physics/Space.hpp"
#include "platform/system/Trace.hpp"
#include "server/HostController.hpp"
#include "server/MultiplayerController.hpp"
#include "sim/NapeSim.hpp"
#include "util/NetworkDebugDraw.hpp"
#include "util/NetworkRegistry.hpp"
#include "widgets/SimpleSprite.hpp"

namespace server {

// Announces this client to one peer, or to all when none is named. A refused call changes nothing,
// and the periodic shared sync of the Peer and Host states announces again later.
void MultiplayerController::notifyInLevel(std::int32_t levelId, const std::optional<std::string>& peer) {
  if (!fsm.inState({model::kindOf<Connected>()})) {
    TRACE("Cannot join level unless connected");
    return;
  }
  if (peer)
    sendEvent(PeerMsgEvent::IN_LVL, levelId, *peer);
  else
    broadcastEvent(PeerMsgEvent::IN_LVL, levelId);
  // Set for a single receiver too, so that leaveLevel sends its LEAVE_LVL.
  inLevel = true;
}

// Tells the others and removes their copies here. It has to run before resetLevelData, which
// empties levelPeers: afterwards the loop would find nobody to despawn.
void MultiplayerController::leaveLevel(std::int32_t levelId) {
  TRACE("send LEAVE_LVL");
  if (inLevel)
    broadcastEvent(PeerMsgEvent::LEAVE_LVL, levelId);
  else
    TRACE("Skipping leave level, already left");
  const auto peers = levelPeers;  // despawning may reach code that edits the list
  for (const auto& peer : peers) despawnPawns(peer);
  util::NetworkRegistry::get_instance()->deactivateNodes();
  inLevel = false;
}

void MultiplayerController::handleInLevelEvent(const std::string& peer, std::int32_t) {
  // IN_LVL comes again and again from a present peer; only the first one spawns copies and sends
  // the full state.
  if (!addLevelPeer(peer)) return;
  TRACE("Spawn peers");
  spawnPawns(peer);
  if (!peerController) return;
  // The joiner follows this client before the full state arrives, so it takes the shared rows in it.
  if (isHost()) send(PeerMsg(PeerMsg::HOST_PING), false, peer);
  TRACE("send full game state to " + peer);
  peerController->sendFullGameState(peer);
}

bool MultiplayerController::addLevelPeer(const std::string& peer) {
  if (std::find(levelPeers.begin(), levelPeers.end(), peer) != levelPeers.end()) return false;
  TRACE("add level peer:" + peer);
  levelPeers.push_back(peer);
  // The peer is already listed when listeners hear of it; removeLevelPeer likewise dispatches
  // while it is still listed.
  dispatchEvent(std::make_shared<events::RtcEvent>(events::RtcEvent::PEER_JOINED_LEVEL, peer));
  util::NetworkDebugDraw::get_instance()->peerJoined(peer);
  return true;
}

bool MultiplayerController::removeLevelPeer(const std::string& peer) {
  TRACE("======== peer leaving level: " + peer + " ========");
  const auto it = std::find(levelPeers.begin(), levelPeers.end(), peer);
  if (it == levelPeers.end()) {
    TRACE("Peer is not in our list for level, ignore event.");
    return false;
  }
  dispatchEvent(std::make_shared<events::RtcEvent>(events::RtcEvent::PEER_LEFT_LEVEL, peer));
  // The listener may have changed the list.
  std::erase(levelPeers, peer);
  util::NetworkDebugDraw::get_instance()->peerLeft(peer);
  return true;
}

void MultiplayerController::addPawnSpec(const PawnSpec& spec) {
  TRACE("*** ADD PAWN SPEC *** " + (spec.entityClass ? spec.entityClass->get_name() : std::string("null")) + " id:" +
        std::to_string(spec.id) + " name:" + spec.name);
  // The id serves twice: placeOwnPawns finds this client's own pawn by it, and spawnPawns passes
  // it as the owner's id for a peer's copy.
  pawnSpecs.push_back(spec);
}

void MultiplayerController::onLevelLoaded() {
  // Must be set before the queues are drained: spawnPawns and recieve would otherwise put each
  // item back and the loops would not end.
  levelDataLoaded = true;
  ownPawnsPlaced = false;  // the level's pawns stand on their placed cells again
  while (!pawnSpawnQueue.empty()) {
    const std::string peer = pawnSpawnQueue.front();
    pawnSpawnQueue.erase(pawnSpawnQueue.begin());
    TRACE("queued spawn triggering.");
    spawnPawns(peer);
  }
  // After the pawns, because spawnPawn looks up an attachment's holder in netIdMap, which the
  // first loop fills.
  while (!pendingRemoteSpawns.empty()) {
    const PendingSpawn pending = std::move(pendingRemoteSpawns.front());
    pendingRemoteSpawns.pop_front();
    TRACE("queued remote spawn triggering");
    recieve(pending.msg, pending.peer);
  }
}

// Forgets what belongs to the level being left. The copies themselves are not despawned here;
// leaveLevel does that while the peers are still listed.
void MultiplayerController::resetLevelData() {
  TRACE("*** CLEAR PAWN SPECS ***");
  pawnSpecs = {};
  TRACE("*** CLEAR LEVEL PEERS ***");
  levelPeers = {};
  ownPawnsPlaced = false;
  parkedCopies.clear();
  if (isHost()) {
    TRACE("Leaving level, so give up host duty");
    // isHost has already proved both pointers set. As a peer this client again waits for a
    // heartbeat.
    peerController->hostController->makePeer();
  }
}

// Spawns the peers still queued. Before the level data is in they stay queued, and onLevelLoaded
// takes them.
void MultiplayerController::onBecomeHost() {
  TRACE("=== become host === queued peers:" + std::to_string(pawnSpawnQueue.size()));
  if (!levelDataLoaded) return;
  while (!pawnSpawnQueue.empty()) {
    const std::string peer = pawnSpawnQueue.front();
    pawnSpawnQueue.erase(pawnSpawnQueue.begin());
    spawnPawns(peer);
  }
}

void MultiplayerController::spawnPawns(const std::string& peer) {
  if (!levelDataLoaded) {
    TRACE("spawning pawns - queuing");
    pawnSpawnQueue.push_back(peer);
    return;
  }
  TRACE("spawning pawns - ready");
  const auto specs = pawnSpecs;  // a spawn's listeners may load data
  // Searches the map anew on each call, since spawnPawn may have created the peer's map or added
  // to it in between.
  const auto mappedTo = [&](std::int32_t id) -> std::optional<std::int32_t> {
    const auto map = netIdMap.find(peer);
    if (map == netIdMap.end()) return std::nullopt;
    const auto local = map->second.find(id);
    return local == map->second.end() ? std::nullopt : std::optional<std::int32_t>(local->second);
  };
  for (const auto& spec : specs) {
    // spawnPawn returns nothing, so a mapping that appears across the call is the sign of success.
    // A copy that was mapped before is left alone: parking it would hide a pawn already in play.
    const bool had = mappedTo(spec.id).has_value();
    spawnPawn(peer, spec.entityClass, spec.id, spec.x, spec.y);
    if (had) continue;
    if (const auto local = mappedTo(spec.id))
      if (const auto copy = util::NetworkRegistry::get_instance()->entityById(*local)) parkCopy(*copy);
  }
}

// Holds a new copy hidden and out of the simulation, because its placed cell need not be where its
// owner stands. The local id in parkedCopies makes applyState release it on the first row it
// accepts.
void MultiplayerController::parkCopy(core::Entity& copy) {
  if (copy.physics && !copy.physics->get_destroyed()) copy.physics->set_active(false);
  if (copy.tile) copy.tile->set_visible(false);
  if (copy.imageWrapper) copy.imageWrapper->set_visible(false);
  parkedCopies.insert(copy.get_id());
}

void MultiplayerController::unparkCopy(core::Entity& copy, std::int32_t x, std::int32_t y) {
  parkedCopies.erase(copy.get_id());
  TRACE("first state of " + copy.toString() + ": into play at " + std::to_string(x) + "," + std::to_string(y));
  // Moved before it is activated, so the body does not become active on its placed cell.
  if (copy.physics && !copy.physics->get_destroyed()) {
    copy.physics->moveTo(x, y, true);
    copy.physics->set_active(true);
  }
  if (copy.tile) copy.tile->set_visible(true);
  if (copy.imageWrapper) copy.imageWrapper->set_visible(true);
}

namespace {

bool isPawnBody(const platform::physics::Body& body) {
  const auto entity = body.get_userData().get<core::Entity>("entity");
  return entity && entity->get_isPawn();
}

// Whether any body but the pawns' overlaps the area; pawns are left out, so that every client counts the same
// cells whatever the other clients' pawns do.
bool anyBodyIn(platform::physics::Space& space, const platform::physics::AABB& area) {
  for (const auto& body : space.bodiesInAABB(area))
    if (!isPawnBody(*body)) return true;
  return false;
}

// A cell is free for the body moved by dx when nothing stands in it and something is under it to stand on
// (never the void beyond the level's edge).
bool freeFor(platform::physics::Space& space, const platform::physics::Body& body, double dx) {
  const auto b = body.get_bounds();
  // The inset of 1 keeps bodies that merely touch the sides from counting. For bounds of x 100, y
  // 50, 32 by 32 and a dx of 32, the cell tested is x 133, y 51, 30 by 30, and the strip that must
  // hold ground is x 133, y 83, 30 by 4. The lower limit of 1 keeps a very small body from giving
  // an empty area.
  const double left = b.x + dx + 1;
  const double width = std::max(1.0, b.width - 2);
  return !anyBodyIn(space, {left, b.y + 1, width, std::max(1.0, b.height - 2)}) &&
         anyBodyIn(space, {left, b.y + b.height + 1, width, 4});
}

}  // namespace

void MultiplayerController::placeOwnPawns(std::size_t rank) {
  // Set before the checks, so think tries once per loaded level even when there is no simulator or
  // no free cell.
  ownPawnsPlaced = true;
  const auto level = game::World::currentLevel();
  const auto simulator = level ? std::dynamic_pointer_cast<sim::NapeSim>(level->simulator) : nullptr;
  if (!simulator || !simulator->space) return;
  const double cell = RunState::cellSize;
  for (const auto& spec : pawnSpecs) {
    std::shared_ptr<core::Entity> pawn;
    for (const auto& entity : level->entities)
      if (entity && entity->isMine && entity->get_id() == spec.id) pawn = entity;
    const auto nape = pawn ? std::dynamic_pointer_cast<core::NapePhysics>(pawn->physics) : nullptr;
    if (!nape || !nape->body || !nape->get_active()) continue;
    // The rank-th free cell of 0, +1, -1, +2, -2, ... cells from the placed one.
    std::optional<std::int32_t> offset;
    std::size_t seen = 0;
    for (std::int32_t step = 0; step <= 2 * START_CELL_SEARCH && !offset; ++step) {
      const std::int32_t dx = step % 2 == 1 ? (step + 1) / 2 : -(step / 2);
      // seen grows only on free cells. At rank 2 with +1 blocked, 0 raises seen to 1, -1 raises it
      // to 2, and +2 matches, so offset is 2. Clients with different ranks thus take different
      // cells.
      if (freeFor(*simulator->space, *nape->body, dx * cell) && seen++ == rank) offset = dx;
    }
    if (!offset) {
      TRACE("ERROR - no free start cell for " + pawn->toString() + " at join rank " + std::to_string(rank) +
            "; it stays on its placed cell");
      continue;
    }
    TRACE("join rank " + std::to_string(rank) + ": " + pawn->toString() + " starts " + std::to_string(*offset) +
          " cells from its placed cell");
    if (*offset == 0) continue;
    const auto at = nape->get_fastPos();
    nape->moveTo(at.x + *offset * cell, at.y, true);
    pawn->netStateDirty = true;
  }
}

void MultiplayerController::spawnPawn(const std::string& peer, const std::shared_ptr<core::EntityClass>& entityClass,
                                      std::int32_t peerEntityId, std::int32_t x, std::int32_t y,
                                      std::int32_t attachId) {
  // The same id may come from several peers, hence the look-up by peer first; a second spawn of a
  // mapped id would orphan the earlier copy.
  if (const auto map = netIdMap.find(peer); map != netIdMap.end() && map->second.contains(peerEntityId)) {
    TRACE("ERROR: attempt to respawn existing entity:" + std::to_string(peerEntityId) + " for " + peer);
    return;
  }
  const auto level = game::World::currentLevel();
  if (!entityClass || !level) {
    TRACE("ERROR - cannot spawn pawn " + std::to_string(peerEntityId) + " for " + peer + " without a class or level");
    return;
  }
  const std::int32_t localId = util::UUID::nextTransientId();
  auto entity = entityClass->createEntity(x, y, true);
  entity->set_id(localId);
  TRACE("spawn pawn " + std::to_string(localId) + " " + entity->toString() + " at " + std::to_string(x) + "," +
        std::to_string(y));
  if (attachId == 0) {
    level->insert(entity);
  } else {
    std::shared_ptr<core::Entity> holder;
    // attachId is the sender's id too and goes through the same map, so the holder must have been
    // spawned before its attachment.
    if (const auto map = netIdMap.find(peer); map != netIdMap.end())
      if (const auto local = map->second.find(attachId); local != map->second.end())
        holder = util::NetworkRegistry::get_instance()->entityById(local->second);
    if (!holder || holder->get_cleaned()) {
      TRACE("ERROR - cannot find entity to hold attachment. Bail!");
      entity->cleanup();  // never placed: nothing else holds it
      return;
    }
    entity->attachedTo = holder;
    entity->rebuildPhysics(level->simulator);
    holder->attach(entity);
  }
  entityClass->dispatchEvent(std::make_shared<events::SpawnEvent>(entity));
  mapPawnToEntity(peer, peerEntityId, localId);
  // mayChange compares this with the sender; a pawn copy without it would refuse its owner's rows.
  entity->peerId = peer;
  util::NetworkRegistry::get_instance()->registerEntity(entity);
}

void MultiplayerController::despawnPawns(const std::string& peer) {
  const auto found = netIdMap.find(peer);
  if (found == netIdMap.end()) {
    TRACE("Peer had no pawns");
    return;
  }
  const auto& registry = util::NetworkRegistry::get_instance();
  const auto ids = found->second;  // the despawns below may reach the map
  for (const auto& [theirs, local] : ids) {
    const auto slot = registry->entities.find(local);
    if (slot == registry->entities.end()) {
      TRACE("ERROR - unable to find network registry to despawn pawn");
      TRACE("peer:" + peer + " local id:" + std::to_string(local));
      dumpNetIds();
      registry->dumpEntities();
      continue;
    }
    // The registry holds entities weakly; the shared pointer taken here keeps the entity alive
    // through the despawn and the clean-up after it.
    const auto entity = slot->second.lock();
    if (!entity) {
      TRACE("ERROR - missing pawn for id:" + std::to_string(local));
    } else if (!entity->entityClass) {
      TRACE("ERROR - missing entityClss for despawning pawn:" + entity->toString());
    } else {
      TRACE("despawn " + entity->toString() + " of " + peer);
      if (const auto level = game::World::currentLevel()) level->despawn(entity);
      cleanupNetworking(entity);
    }
  }
  TRACE("clean up netIdMap");
  // Erased by key, as the earlier iterator may no longer be valid. Without this a returning peer's
  // pawns would be refused by spawnPawn as already existing.
  netIdMap.erase(peer);
}

void MultiplayerController::cleanupNetworking(const std::shared_ptr<core::Entity>& entity) {
  if (!entity) return;
  TRACE("cleanupNetworking:" + entity->toString());
  const auto& registry = util::NetworkRegistry::get_instance();
  registry->clearSharing(entity);
  registry->unregisterEntity(entity);
  // A copy may go before its first state has arrived, so its parked mark has to go with it.
  parkedCopies.erase(entity->get_id());
  dropGhost(*entity);
  if (entity->get_isPawn()) {
    TRACE("networked entity is pawn, clean up key handling");
    ui::KeyHandler::clearPawnKeystates(entity);
  }
}

void MultiplayerController::dropGhost(core::Entity& entity) {
  if (!entity.netSprite) return;
  if (const auto parent = entity.netSprite->get_parent()) parent->removeChild(entity.netSprite);
  // Null lets placeGhost make a new sprite, should a later row need one.
  entity.netSprite = nullptr;
}

}  // namespace server
