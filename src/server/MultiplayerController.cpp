#include "server/MultiplayerController.hpp"

#include "platform/system/Trace.hpp"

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

}  // namespace server
