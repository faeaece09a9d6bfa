#include "server/MultiplayerController.hpp"

#include "platform/system/Trace.hpp"
#include "server/HostController.hpp"

namespace server {

MultiplayerController::MultiplayerController() : fsm(model::kindOf<Disconnected>(), *this) {
  fsm.addTransition({model::kindOf<Disconnected>()}, model::kindOf<Connecting>(), MPStateEvents::CONNECT);
  fsm.addTransition({model::kindOf<Connecting>()}, model::kindOf<Connected>(), MPStateEvents::CONNECTED);
  fsm.addTransition({model::kindOf<Connected>(), model::kindOf<Connecting>()}, model::kindOf<Disconnected>(),
                    MPStateEvents::DISCONNECT);
}
MultiplayerController::~MultiplayerController() = default;

void MultiplayerController::connect() { fsm.send(MPStateEvents::CONNECT); }
void MultiplayerController::disconnect() { fsm.send(MPStateEvents::DISCONNECT); }
void MultiplayerController::cleanup() { fsm.send(MPStateEvents::DISCONNECT); }
void MultiplayerController::think() {}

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
  PeerMsg out = msg;
  if (encodeInto(out, payload)) broadcast(out, reliable);
}
void MultiplayerController::send(const PeerMsg& msg, bool reliable, const std::string& peer,
                                 const std::shared_ptr<PeerMsgPayload>& payload) {
  PeerMsg out = msg;
  if (encodeInto(out, payload)) send(out, reliable, peer);
}
void MultiplayerController::broadcastEvent(std::int32_t, std::int32_t) {}
void MultiplayerController::sendEvent(std::int32_t, std::int32_t, const std::string&) {}
void MultiplayerController::sendMousePos(std::int32_t, std::int32_t) {}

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

void MultiplayerController::recieve(const PeerMsg&, const std::string&) {}
void MultiplayerController::handleRemoteEvent(const PeerMsgEvent&, const std::string&) {}
void MultiplayerController::handleRemoteMouseMove(const PeerMsgMouseMove&, const std::string&) {}
void MultiplayerController::handleRemoteMouseClick(const PeerMsgMouseClick&, const std::string&) {}
bool MultiplayerController::isHost() const {
  return peerController && peerController->hostController && peerController->hostController->get_isHost();
}
void MultiplayerController::dumpNetIds() const {}
void MultiplayerController::handleStateUpdate(const PeerMsgState&, const std::string&) {}
void MultiplayerController::applyState(const std::string&, const PeerMsgState&) {}
void MultiplayerController::mapPawnToEntity(const std::string&, std::int32_t, std::int32_t) {}

}  // namespace server
