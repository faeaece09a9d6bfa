#include "server/MultiplayerController.hpp"

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "platform/system/Num.hpp"
#include "server/PeerController.hpp"
#include "platform/system/Trace.hpp"
#include "ui/KeyHandler.hpp"
#include "util/NetworkRegistry.hpp"

namespace server {

void MultiplayerController::disconnect() {
  despawnPawns();
  sendStateEvent(STATE_DISCONNECT);
}

void MultiplayerController::despawnPawns() {
  // Pawns are the player entities of the session; they are tracked here once entities exist.
}

void MultiplayerController::sendStateEvent(const std::string& event) {
  TRACE("multiplayer state event: " + event);
  stateEvents_.push_back(event);
}

void MultiplayerController::send(Outgoing out) {
  if (outbox.size() >= kMaxOutbox) {
    TRACE("ERROR - peer outbox full, dropping the oldest message of type:" + std::to_string(outbox.front().msg.msgType));
    outbox.pop_front();
  }
  outbox.push_back(std::move(out));
}

bool MultiplayerController::encode(PeerMsg& msg, const std::shared_ptr<PeerMsgPayload>& payload) {
  if (!payload) return true;
  try {
    msg.data = serializer.serialize(payload);
    return true;
  } catch (const zbits::Error& e) {
    TRACE("ERROR - cannot encode the payload of a peer message of type:" + std::to_string(msg.msgType) + " " + e.what());
    return false;
  }
}

void MultiplayerController::broadcast(const PeerMsg& msg, bool flag, std::shared_ptr<PeerMsgPayload> payload) {
  Outgoing out{msg, flag};
  if (encode(out.msg, payload)) send(std::move(out));
}

namespace {
// The payload class of each message type; the election types carry none.
struct PayloadClass {
  std::int32_t msgType;
  const std::int32_t& clid;
};
const PayloadClass kPayloadClasses[] = {
    {PeerMsg::SHARED_VAL, PeerMsgSharedVal::clid}, {PeerMsg::ENTITY_STATE, PeerMsgState::clid},
    {PeerMsg::EVENT, PeerMsgEvent::clid},          {PeerMsg::SPAWN, PeerMsgSpawn::clid},
    {PeerMsg::MOUSE_MOVE, PeerMsgMouseMove::clid}, {PeerMsg::MOUSE_CLICK, PeerMsgMouseClick::clid},
    {PeerMsg::SPAWN_REQ, PeerMsgSpawnReq::clid},   {PeerMsg::KEYBOARD, PeerMsgKeypress::clid},
};

const std::int32_t* payloadClassOf(std::int32_t msgType) {
  for (const auto& entry : kPayloadClasses)
    if (entry.msgType == msgType) return &entry.clid;
  return nullptr;
}
}  // namespace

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

void MultiplayerController::recieve(const std::string& peerId, const PeerMsg& msg) {
  std::shared_ptr<PeerMsgPayload> payload;
  try {
    payload = readPayload(msg);
  } catch (const zbits::Error& e) {
    TRACE("ERROR - dropping an undecodable peer message of type:" + std::to_string(msg.msgType) + " from:" + peerId +
          " (" + e.what() + ")");
    return;
  }
  if (payload)
    recieve(peerId, msg, *payload);
  else
    TRACE("unhandled peer message type:" + std::to_string(msg.msgType));
}

void MultiplayerController::recieve(const std::string& peerId, const PeerMsg& msg, const PeerMsgPayload& payload) {
  switch (msg.msgType) {
    case PeerMsg::KEYBOARD:
      if (const auto* key = dynamic_cast<const PeerMsgKeypress*>(&payload)) {
        ui::KeyHandler::remoteKeyHandler(peerId, key->keyCode, key->charCode, key->down);
      } else {
        TRACE("ERROR - KEYBOARD message without a key payload from:" + peerId);
      }
      break;
    case PeerMsg::MOUSE_CLICK: {
      const auto* click = dynamic_cast<const PeerMsgMouseClick*>(&payload);
      if (!click) {
        TRACE("ERROR - MOUSE_CLICK message without a click payload from:" + peerId);
      } else if (!knowsPawnOf(peerId)) {
        // Only a peer playing a pawn here may click for it.
        TRACE("ignoring mouse click from a peer without a pawn:" + peerId);
      } else {
        util::NetworkRegistry::get_instance()->setNetClickIn(peerId, click->event, click->global, click->entityId);
      }
      break;
    }
    default:
      TRACE("unhandled peer message type:" + std::to_string(msg.msgType));
      break;
  }
}

bool MultiplayerController::knowsPawnOf(const std::string& peerId) {
  for (const auto& [id, entry] : util::NetworkRegistry::get_instance()->entities) {
    const auto entity = entry.entity.lock();
    if (entity && entry.policy == util::NetworkRegistry::POLICY_PAWN && entity->peerId == peerId) return true;
  }
  return false;
}

void MultiplayerController::cleanupNetworking(const std::shared_ptr<core::Entity>& entity) {
  if (entity && entity->get_isPawn() && !entity->isMine) ui::KeyHandler::clearPawnKeystates(entity);
}

bool MultiplayerController::isHost() const {
  return peerController && peerController->hostController && peerController->hostController->get_isHost();
}

void MultiplayerController::requestSpawnFromHost(std::int32_t classId, std::int32_t x, std::int32_t y,
                                                 std::int32_t value) {
  const PeerMsg msg(PeerMsg::SPAWN_REQ);  // the envelope first: it takes the earlier uid
  broadcast(msg, true, std::make_shared<PeerMsgSpawnReq>(classId, x, y, value));
}

namespace {
std::shared_ptr<PeerMsgSpawn> spawnPayload(const core::Entity& entity, bool pawn, std::int32_t x, std::int32_t y,
                                           std::optional<std::int32_t> attachedTo) {
  const std::int32_t classId = entity.entityClass ? entity.entityClass->get_id() : 0;
  return std::make_shared<PeerMsgSpawn>(classId, entity.get_id(), pawn, x, y, 0, 0, 0, 0, attachedTo.value_or(0));
}
}  // namespace

void MultiplayerController::dynamicPawnSpawn(const std::shared_ptr<core::Entity>& entity, std::int32_t x,
                                             std::int32_t y, std::optional<std::int32_t> attachedTo) {
  if (!entity || entity->get_cleaned()) {
    TRACE("ERROR - cannot announce a missing or cleaned pawn");
    return;
  }
  Outgoing spawn{PeerMsg(PeerMsg::SPAWN), true};
  if (!encode(spawn.msg, spawnPayload(*entity, true, x, y, attachedTo))) return;
  // Bounded like the outbox: a graph that spawns pawns every frame must not grow it for ever.
  if (pawnSpawns.size() >= kMaxOutbox) pawnSpawns.erase(pawnSpawns.begin());
  pawnSpawns.push_back(spawn);
  send(std::move(spawn));
}

void MultiplayerController::onSharedObjectSpawn(const std::shared_ptr<core::Entity>& entity,
                                                std::optional<std::int32_t> attachedTo) {
  if (!isHost()) return;
  if (!entity || entity->get_cleaned()) {
    TRACE("ERROR - cannot announce a missing or cleaned shared object");
    return;
  }
  using platform::system::num::toInt;
  const PeerMsg msg(PeerMsg::SPAWN);
  broadcast(msg, true, spawnPayload(*entity, false, toInt(entity->displayPos.x), toInt(entity->displayPos.y), attachedTo));
}

}  // namespace server

