#include "server/MultiplayerController.hpp"

#include "core/Entity.hpp"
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

void MultiplayerController::broadcast(const PeerMsg& msg, bool flag, std::shared_ptr<const PeerMsgPayload> payload) {
  if (outbox.size() >= kMaxOutbox) {
    TRACE("ERROR - peer outbox full, dropping the oldest message of type:" + std::to_string(outbox.front().msg.msgType));
    outbox.pop_front();
  }
  outbox.push_back(Outgoing{msg, flag, std::move(payload)});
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

}  // namespace server
