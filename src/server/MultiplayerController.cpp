/*
 * Links this client's game world with the other clients of a session: it drives the connection's
 * states, encodes and sends outgoing messages, and decodes incoming ones and hands them on by
 * type. Outgoing messages pass through broadcast or send, which refuse them unless the state is
 * Connected. Incoming ones pass through recieve, which feeds the host election or the handler of
 * their type. Entity states must then get past the age checks of handleStateUpdate and the
 * ownership checks of applyState. netIdMap translates a peer's entity ids to local ones and is
 * filled as copies are spawned.
 */
#include "server/MultiplayerController.hpp"

#include <cmath>

#include "assets/Image.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/IPhysics.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "input/KeyHandler.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "render/TileRenderSurface.hpp"
#include "server/HostController.hpp"
#include "util/NetworkDebugDraw.hpp"
#include "util/NetworkRegistry.hpp"

namespace server {

namespace num = platform::system::num;

MultiplayerController::MultiplayerController() : fsm(model::kindOf<Disconnected>(), *this) {
  fsm.addTransition({model::kindOf<Disconnected>()}, model::kindOf<Connecting>(), MPStateEvents::CONNECT);
  fsm.addTransition({model::kindOf<Connecting>()}, model::kindOf<Connected>(), MPStateEvents::CONNECTED);
  fsm.addTransition({model::kindOf<Connected>(), model::kindOf<Connecting>()}, model::kindOf<Disconnected>(),
                    MPStateEvents::DISCONNECT);
}
MultiplayerController::~MultiplayerController() = default;

void MultiplayerController::connect() { fsm.send(MPStateEvents::CONNECT); }

void MultiplayerController::disconnect() {
  // A copy: despawning a peer's entities may touch the list.
  const auto peers = levelPeers;
  for (const auto& peer : peers) despawnPawns(peer);
  fsm.send(MPStateEvents::DISCONNECT);
}

// Changes the state only: unlike disconnect it leaves the peers' copies where they are.
void MultiplayerController::cleanup() { fsm.send(MPStateEvents::DISCONNECT); }

void MultiplayerController::think() {
  util::NetworkDebugDraw::get_instance()->think();
  deltaEnd = platform::system::Clock::getTimer() / 1000.0;
  const double dt = deltaEnd - deltaStart;
  deltaStart = deltaEnd;
  // Before the links' step, which sends this client's states: the first row of a pawn shows its start cell.
  // Only on a level whose every placement is in, so that no pawn is moved twice.
  if (const auto level = game::World::currentLevel();
      !ownPawnsPlaced && level && level->get_loaded() && peerController && peerController->joinRank)
    placeOwnPawns(*peerController->joinRank);
  if (peerController) peerController->think(dt);
  spendSpawnSecond(dt);
  stateAccumulator += dt;
  if (stateAccumulator >= MOUSE_INTERVAL) {
    auto& registry = *util::NetworkRegistry::get_instance();
    if (registry.netMouseOutDirty) {
      // At most one position goes out per MOUSE_INTERVAL, and only the one held at that moment.
      sendMousePos(num::toInt(registry.netMouseOut.x), num::toInt(registry.netMouseOut.y));
      // Cleared even when the send was refused: that change is not sent later.
      registry.netMouseOutDirty = false;
    }
    stateAccumulator = 0;
  }
}

void MultiplayerController::broadcast(const PeerMsg& msg, bool reliable) {
  if (!fsm.inState({model::kindOf<Connected>()}) || !peerController) {
    TRACE("Warning: cannot send mpc message while disconnected");
    return;
  }
  peerController->sendPeerMsg(msg, reliable);
}
void MultiplayerController::send(const PeerMsg& msg, bool reliable, const std::string& peer) {
  if (!fsm.inState({model::kindOf<Connected>()}) || !peerController) {
    TRACE("Warning: cannot send mpc message while disconnected");
    return;
  }
  peerController->sendPeerMsg(msg, reliable, peer);
}
// Fills in the envelope's data. A null payload counts as success, which suits types that carry
// none. On an encoding error it returns false and the callers drop the message, since a receiver
// would reject an envelope without its payload.
bool MultiplayerController::encodeInto(PeerMsg& msg, const std::shared_ptr<PeerMsgPayload>& payload) {
  if (!payload) return true;
  try {
    msg.data = serializer.serialize(payload);
    return true;
  } catch (const zbits::Error& e) {
    TRACE("ERROR - cannot encode the payload of a peer message of type:" + std::to_string(msg.msgType) + " " + e.what());
    return false;
  }
}
void MultiplayerController::broadcast(const PeerMsg& msg, bool reliable, const std::shared_ptr<PeerMsgPayload>& payload) {
  // The caller's envelope is const, so the payload goes into a copy, which then takes the overload
  // without payload and its connection check.
  PeerMsg out = msg;
  if (encodeInto(out, payload)) broadcast(out, reliable);
}
void MultiplayerController::send(const PeerMsg& msg, bool reliable, const std::string& peer,
                                 const std::shared_ptr<PeerMsgPayload>& payload) {
  PeerMsg out = msg;
  if (encodeInto(out, payload)) send(out, reliable, peer);
}
void MultiplayerController::broadcastEvent(std::int32_t event, std::int32_t value) {
  const PeerMsg msg(PeerMsg::EVENT);  // the envelope first: it takes the earlier uid
  broadcast(msg, true, std::make_shared<PeerMsgEvent>(event, value));
}

void MultiplayerController::sendEvent(std::int32_t event, std::int32_t value, const std::string& peer) {
  const PeerMsg msg(PeerMsg::EVENT);
  send(msg, true, peer, std::make_shared<PeerMsgEvent>(event, value));
}

void MultiplayerController::sendMousePos(std::int32_t x, std::int32_t y) {
  const PeerMsg msg(PeerMsg::MOUSE_MOVE);
  // The scroll stays 0,0 when there is no level or its surface is not a TileRenderSurface.
  std::int32_t sx = 0;
  std::int32_t sy = 0;
  const auto level = game::World::get_instance()->get_level();
  if (const auto surface = level ? std::dynamic_pointer_cast<render::TileRenderSurface>(level->renderSurface) : nullptr) {
    sx = num::toInt(surface->scroll.x);
    sy = num::toInt(surface->scroll.y);
  }
  // Sent unreliable, so it may arrive out of order; handleRemoteMouseMove drops what is older than
  // the last one taken.
  broadcast(msg, false, std::make_shared<PeerMsgMouseMove>(x, y, sx, sy));
}

namespace {
// The payload class of each message type; the election types carry none.
struct PayloadClass {
  std::int32_t msgType;
  // A reference, so the table reads each clid when it is used and not while it is built: the order
  // in which statics of different source files are initialized is not fixed.
  const std::int32_t& clid;
};
// A new message type with a payload needs a row here as well as a case in recieve; without the row
// recieve rejects it as unknown.
const PayloadClass kPayloadClasses[] = {
    {PeerMsg::SHARED_VAL, PeerMsgSharedVal::clid}, {PeerMsg::ENTITY_STATE, PeerMsgState::clid},
    {PeerMsg::EVENT, PeerMsgEvent::clid},          {PeerMsg::SPAWN, PeerMsgSpawn::clid},
    {PeerMsg::MOUSE_MOVE, PeerMsgMouseMove::clid}, {PeerMsg::MOUSE_CLICK, PeerMsgMouseClick::clid},
    {PeerMsg::SPAWN_REQ, PeerMsgSpawnReq::clid},   {PeerMsg::KEYBOARD, PeerMsgKeypress::clid},
};

// The local id a peer's map gives for one of its entity ids, if any.
std::optional<std::int32_t> mapped(const std::map<std::int32_t, std::int32_t>& map, std::int32_t theirId) {
  const auto it = map.find(theirId);
  return it == map.end() ? std::nullopt : std::optional<std::int32_t>(it->second);
}

const std::int32_t* payloadClassOf(std::int32_t msgType) {
  for (const auto& entry : kPayloadClasses)
    if (entry.msgType == msgType) return &entry.clid;
  return nullptr;
}
}  // namespace

// Gives null for a type without payload and otherwise an object of the class listed for the type.
// Each mismatch throws, so recieve needs just one catch to drop the message: data where none
// belongs, missing data, or a payload that reads as null.
std::shared_ptr<PeerMsgPayload> MultiplayerController::readPayload(const PeerMsg& msg) {
  const std::int32_t* clid = payloadClassOf(msg.msgType);
  if (!clid) {
    if (msg.data) throw zbits::Error("data on a message type without a payload");
    return nullptr;
  }
  if (!msg.data) throw zbits::Error("no payload");
  auto payload = serializer.unserialize(*msg.data, *clid);
  // A uid of 0 reads as none: there is no payload to hand on.
  if (!payload) throw zbits::Error("no payload");
  return std::static_pointer_cast<PeerMsgPayload>(payload);
}

// The order of steps matters: the type is checked first, then a too early SPAWN is set aside, then
// the payload is decoded, then the message is handed on. Messages from onLevelLoaded's queue pass
// through here a second time and are decoded only then.
void MultiplayerController::recieve(const PeerMsg& msg, const std::string& peer) {
  const std::int32_t type = msg.msgType;
  const bool election = type == PeerMsg::HOST_PING || type == PeerMsg::HOST_ELECT || type == PeerMsg::ELECT_OK;
  if (!election && !payloadClassOf(type)) {
    TRACE("Error, unknown peer message type found:" + num::intToString(type));
    return;
  }
  // A SPAWN before the first level's entities waits, unread, for onLevelLoaded.
  if (type == PeerMsg::SPAWN && !levelDataLoaded) {
    // The limit bounds what can pile up before the level is there; the spawns already waiting are
    // kept and the newest is dropped.
    if (pendingRemoteSpawns.size() >= MAX_PENDING_REMOTE_SPAWNS) {
      TRACE("ERROR - too many remote spawns waiting for the level, dropping one from:" + peer);
      return;
    }
    TRACE("queueing remote spawn until the level has loaded, from:" + peer);
    pendingRemoteSpawns.push_back({peer, msg});
    return;
  }
  std::shared_ptr<PeerMsgPayload> payload;
  try {
    payload = readPayload(msg);
  } catch (const zbits::Error& e) {
    TRACE("ERROR - dropping an undecodable peer message of type:" + num::intToString(type) + " from:" + peer + " (" +
          e.what() + ")");
    return;
  }
  // Election messages must leave before the switch, whose cases dereference the payload: theirs is
  // null.
  if (election) {
    const auto host = peerController ? peerController->hostController : nullptr;
    if (!host) {
      TRACE("ERROR - no host controller for peer message type:" + num::intToString(type) + " from:" + peer);
      return;
    }
    if (type == PeerMsg::HOST_PING)
      host->recievePing(peer);
    else if (type == PeerMsg::HOST_ELECT)
      host->recieveVote(peer);
    else
      host->recieveVoteOK();
    return;
  }
  // readPayload made an object of the class the type names, so the casts below hold.
  switch (type) {
    case PeerMsg::SHARED_VAL: {
      const auto& value = static_cast<const PeerMsgSharedVal&>(*payload);
      const auto map = netIdMap.find(peer);
      if (map == netIdMap.end()) {
        TRACE("ERROR - no id mapping for for shared value update");
        return;
      }
      // An entity missing from the map is still passed on, as an empty optional; only a peer
      // without a map ends the update here.
      util::NetworkRegistry::get_instance()->handleSharedValueUpdate(value, mapped(map->second, value.entity), peer);
      break;
    }
    case PeerMsg::ENTITY_STATE:
      handleStateUpdate(static_cast<const PeerMsgState&>(*payload), peer);
      break;
    case PeerMsg::EVENT:
      handleRemoteEvent(static_cast<const PeerMsgEvent&>(*payload), peer);
      break;
    case PeerMsg::SPAWN:
      handleRemoteSpawn(static_cast<const PeerMsgSpawn&>(*payload), peer);
      break;
    case PeerMsg::MOUSE_MOVE:
      handleRemoteMouseMove(static_cast<const PeerMsgMouseMove&>(*payload), peer);
      break;
    case PeerMsg::MOUSE_CLICK:
      handleRemoteMouseClick(static_cast<const PeerMsgMouseClick&>(*payload), peer);
      util::NetworkDebugDraw::get_instance()->eventIn(peer);
      break;
    case PeerMsg::SPAWN_REQ:
      handleRemoteSpawnReq(static_cast<const PeerMsgSpawnReq&>(*payload), peer);
      break;
    case PeerMsg::KEYBOARD: {
      const auto& key = static_cast<const PeerMsgKeypress&>(*payload);
      ui::KeyHandler::remoteKeyHandler(peer, key.keyCode, key.charCode, key.down);
      util::NetworkDebugDraw::get_instance()->eventIn(peer);
      break;
    }
    default:
      break;
  }
}

void MultiplayerController::handleRemoteEvent(const PeerMsgEvent& payload, const std::string& peer) {
  switch (payload.event) {
    case PeerMsgEvent::LEAVE_LVL:
      TRACE("got LEAVE_LVL event from:" + peer);
      // A peer that was not listed is left alone, so a repeated LEAVE_LVL despawns nothing.
      if (removeLevelPeer(peer)) despawnPawns(peer);
      break;
    case PeerMsgEvent::IN_LVL:
      handleInLevelEvent(peer, payload.value);
      break;
    case PeerMsgEvent::DESPAWN:
      TRACE("got DESPAWN event from:" + peer + " entity:" + num::intToString(payload.value));
      handleRemoteDespawn(peer, payload.value);
      break;
    default:
      break;
  }
}

void MultiplayerController::handleRemoteMouseMove(const PeerMsgMouseMove& payload, const std::string& peer) {
  // Only strictly older positions are dropped: after f 120, 118 is ignored and another 120 is
  // taken.
  if (const auto it = lastPeerMouse.find(peer); it != lastPeerMouse.end() && it->second > payload.f) return;
  lastPeerMouse[peer] = payload.f;
  util::NetworkRegistry::get_instance()->setNetMouseIn(peer, payload.x, payload.y, payload.sx, payload.sy);
}

void MultiplayerController::handleRemoteMouseClick(const PeerMsgMouseClick& payload, const std::string& peer) {
  TRACE("got remote mouse click on entity:" + num::intToString(payload.entityId));
  const auto map = netIdMap.find(peer);
  if (map == netIdMap.end()) {
    TRACE("ERROR! got mouse click from pawn with no mapping from:" + peer);
    return;
  }
  // 0 stands for no entity. An id that the map lacks also becomes 0, so the click is still handed
  // on, but without an entity.
  const std::int32_t local = payload.entityId == 0 ? 0 : mapped(map->second, payload.entityId).value_or(0);
  util::NetworkRegistry::get_instance()->setNetClickIn(peer, payload.event, payload.global, local);
}

bool MultiplayerController::isHost() const {
  // True also guarantees that peerController and hostController are set, which resetLevelData
  // relies on.
  return peerController && peerController->hostController && peerController->hostController->get_isHost();
}

void MultiplayerController::dumpNetIds() const {
  TRACE("------- Net ID Map -------");
  for (const auto& [peer, map] : netIdMap) {
    TRACE("Peer:" + peer);
    for (const auto& [remote, local] : map) TRACE("    " + num::intToString(remote) + " -> " + num::intToString(local));
  }
}

// --- entity state replication ---

void MultiplayerController::handleStateUpdate(const PeerMsgState& state, const std::string& peer) {
  auto& overlay = *util::NetworkDebugDraw::get_instance();
  // f is the sender's frame, so this drops states overtaken on the way; lastPeerTime below holds
  // this client's frame, for measuring the silence. The overlay gets 2 for an overtaken state, 1
  // for a late one and 0 for an applied one.
  if (const auto it = lastPeerFrame.find(peer); it != lastPeerFrame.end() && it->second > state.f) {
    overlay.stateIn(peer, 2);
    return;
  }
  const auto time = lastPeerTime.find(peer);
  const std::int32_t gap = num::sub(game::World::frame, time == lastPeerTime.end() ? 0 : time->second);
  // Only a medium silence costs a state. At a gap of NEEDS_UPDATE_AFTER or more the state is
  // applied at once, as it is at MAX_STATE_FRAME_SKIP or less. The dropped state does not enter
  // lastPeerFrame.
  if (gap > MAX_STATE_FRAME_SKIP && gap < NEEDS_UPDATE_AFTER) {
    // A late state after a pause only restarts the clock; the next one on time is applied.
    lastPeerTime[peer] = game::World::frame;
    overlay.stateIn(peer, 1);
    return;
  }
  lastPeerFrame[peer] = state.f;
  lastPeerTime[peer] = game::World::frame;
  applyState(peer, state);
  overlay.stateIn(peer, 0);
}

namespace {
// A malformed state may have columns shorter than its ids: the missing values read as 0.
template <class T>
T column(const std::vector<T>& values, std::size_t i) {
  return i < values.size() ? values[i] : T{};
}

bool isPawnClass(const core::Entity& e) {
  return e.entityClass && e.entityClass->get_replicationPolicy() == util::NetworkRegistry::POLICY_PAWN;
}

void placeGhost(core::Entity& e, std::int32_t x, std::int32_t y) {
  if (!e.netSprite) {
    const auto& image = e.get_image();
    e.netSprite = std::make_shared<platform::display::Bitmap>(image ? image->get_bitmapData() : nullptr);
    util::NetworkDebugDraw::get_instance()->addChild(e.netSprite);
    e.netSprite->set_alpha(0.5);
  }
  e.netSprite->set_x(x - 16.0);
  e.netSprite->set_y(y - 16.0);
}
}  // namespace

bool MultiplayerController::mayChange(const core::Entity& target, const std::string& peer) const {
  // Nothing received moves this client's own pawns; a pawn moves only by its owner's rows; everything else is
  // the followed host's to send, and never reaches a host.
  if (target.isMine) return false;
  // spawnPawn sets peerId on the copies it makes, so another peer's rows for the same copy are
  // refused.
  if (isPawnClass(target)) return target.peerId == peer;
  // followedHost is set by recievePing, so rows from a new host are refused until its first ping
  // has come.
  return !isHost() && followedHost == peer;
}

// Applies the rows one by one; a bad row is skipped and the rest still count. Each row has its id
// translated, the sender's right to it checked, its ghost placed, and then the entity moved.
void MultiplayerController::applyState(const std::string& peer, const PeerMsgState& state) {
  auto& registry = *util::NetworkRegistry::get_instance();
  std::size_t refused = 0;
  for (std::size_t i = 0; i < state.eid.size(); ++i) {
    const std::int32_t id = state.eid[i];
    const std::int32_t x = column(state.x, i);
    const std::int32_t y = column(state.y, i);
    const double av = column(state.av, i);
    const std::int32_t r = column(state.r, i);
    if (!std::isfinite(av)) {
      TRACE("ERROR - skipping a state row with a non-finite spin for entity:" + num::intToString(id) + " from:" + peer);
      continue;
    }
    std::shared_ptr<core::Entity> entity;
    // Negative ids belong to the sender's own numbering and need its map; the others are looked up
    // directly.
    if (id < 0) {
      const auto map = netIdMap.find(peer);
      if (map == netIdMap.end()) {
        TRACE("ERROR: got state from unmapped peer:" + peer);
        continue;
      }
      // An id the sender's map lacks names nothing here.
      if (const auto local = mapped(map->second, id)) entity = registry.entityById(*local);
    } else {
      entity = registry.entityById(id);
    }
    if (!entity) {
      TRACE("ERROR: got state for unknown entity:" + num::intToString(id));
      dumpNetIds();
      registry.dumpEntities();
      continue;
    }
    if (!entity->entityClass) {
      TRACE("ERROR: entity has null entityClass:" + entity->toString());
      dumpNetIds();
      registry.dumpEntities();
      continue;
    }
    // A row for a placed pawn first finds the pawn of that id here, not the sender's copy. If the
    // sender's pawn is 7 and its map holds 7 -> -3, the row finds entity 7, shows its ghost there
    // and then moves entity -3. The right to change is checked on -3, which is why the first check
    // lets redirected rows pass.
    const bool redirect = entity->get_id() >= 1 && isPawnClass(*entity);
    // Rows the sender may not send change nothing, not even the ghost.
    if (!redirect && !mayChange(*entity, peer)) {
      ++refused;
      continue;
    }
    // The ghost shows the row on the entity it names, before a pawn row moves to the sender's copy.
    placeGhost(*entity, x, y);
    if (redirect) {
      const auto map = netIdMap.find(peer);
      if (map == netIdMap.end()) {
        TRACE("ERROR - got state update for peer without pawn map:" + peer);
        continue;
      }
      const auto local = mapped(map->second, entity->get_id());
      entity = local ? registry.entityById(*local) : nullptr;
      if (!entity) {
        TRACE("ERROR - no entity for id " + num::intToString(id) + " may have been added while game was running?");
        dumpNetIds();
        registry.dumpEntities();
        continue;
      }
      if (!mayChange(*entity, peer)) {
        ++refused;
        continue;
      }
    }
    // Reached only past the checks, so a row from anyone but the owner cannot bring a parked pawn
    // into play.
    if (parkedCopies.contains(entity->get_id())) unparkCopy(*entity, x, y);
    if (!entity->physics) continue;
    entity->physics->applyState(x, y, r, 0.0, 0.0, av, entity->attachedTo.lock() != nullptr);
    if (static_cast<double>(r) != entity->get_rot()) entity->rotate(r, false, false);
  }
  // Counted over the whole state, so many refused rows give one trace line, not one each.
  if (refused > 0)
    TRACE("ERROR - ignored " + std::to_string(refused) + " state rows from " + peer +
          " for entities it does not send");
}

void MultiplayerController::mapPawnToEntity(const std::string& peer, std::int32_t peerEntityId,
                                            std::int32_t localId) {
  // The first mapping creates the peer's map, and its existence alone matters: recieve and
  // applyState drop shared values and rows with negative ids from a peer without one. An id mapped
  // before is overwritten; spawnPawn turns such ids away earlier.
  auto map = netIdMap.find(peer);
  if (map == netIdMap.end()) {
    TRACE("new net id mapping " + num::intToString(peerEntityId) + " -> " + num::intToString(localId) +
          " for peer:" + peer);
    map = netIdMap.emplace(peer, std::map<std::int32_t, std::int32_t>{}).first;
  }
  map->second[peerEntityId] = localId;
}

}  // namespace server
