// Who is in this client's level, and the copies of the other clients' pawns.
#include <algorithm>

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "events/RtcEvent.hpp"
#include "events/SpawnEvent.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/system/Trace.hpp"
#include "server/HostController.hpp"
#include "server/MultiplayerController.hpp"
#include "ui/KeyHandler.hpp"
#include "util/NetworkDebugDraw.hpp"
#include "util/NetworkRegistry.hpp"
#include "util/UUID.hpp"

namespace server {

void MultiplayerController::notifyInLevel(std::int32_t levelId, const std::optional<std::string>& peer) {
  if (!fsm.inState({model::kindOf<Connected>()})) {
    TRACE("Cannot join level unless connected");
    return;
  }
  if (peer)
    sendEvent(PeerMsgEvent::IN_LVL, levelId, *peer);
  else
    broadcastEvent(PeerMsgEvent::IN_LVL, levelId);
  inLevel = true;
}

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
  pawnSpecs.push_back(spec);
}

void MultiplayerController::onLevelLoaded() {
  levelDataLoaded = true;
  while (!pawnSpawnQueue.empty()) {
    const std::string peer = pawnSpawnQueue.front();
    pawnSpawnQueue.erase(pawnSpawnQueue.begin());
    TRACE("queued spawn triggering.");
    spawnPawns(peer);
  }
  while (!pendingRemoteSpawns.empty()) {
    const PendingSpawn pending = std::move(pendingRemoteSpawns.front());
    pendingRemoteSpawns.pop_front();
    TRACE("queued remote spawn triggering");
    recieve(pending.msg, pending.peer);
  }
}

void MultiplayerController::resetLevelData() {
  TRACE("*** CLEAR PAWN SPECS ***");
  pawnSpecs = {};
  TRACE("*** CLEAR LEVEL PEERS ***");
  levelPeers = {};
  if (isHost()) {
    TRACE("Leaving level, so give up host duty");
    peerController->hostController->makePeer();
  }
}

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
  for (const auto& spec : specs) spawnPawn(peer, spec.entityClass, spec.id, spec.x, spec.y);
}

void MultiplayerController::spawnPawn(const std::string& peer, const std::shared_ptr<core::EntityClass>& entityClass,
                                      std::int32_t peerEntityId, std::int32_t x, std::int32_t y,
                                      std::int32_t attachId) {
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
  netIdMap.erase(peer);
}

void MultiplayerController::cleanupNetworking(const std::shared_ptr<core::Entity>& entity) {
  if (!entity) return;
  TRACE("cleanupNetworking:" + entity->toString());
  const auto& registry = util::NetworkRegistry::get_instance();
  registry->clearSharing(entity);
  registry->unregisterEntity(entity);
  dropGhost(*entity);
  if (entity->get_isPawn()) {
    TRACE("networked entity is pawn, clean up key handling");
    ui::KeyHandler::clearPawnKeystates(entity);
  }
}

void MultiplayerController::dropGhost(core::Entity& entity) {
  if (!entity.netSprite) return;
  if (const auto parent = entity.netSprite->get_parent()) parent->removeChild(entity.netSprite);
  entity.netSprite = nullptr;
}

}  // namespace server
