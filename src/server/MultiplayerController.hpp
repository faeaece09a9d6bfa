#pragma once
// The multiplayer session of a game. A desktop build has no host page to carry the session, so the world
// never gets one here; the controller only disconnects one when the editor opens.
#include <memory>
#include <string>
#include <vector>

#include "platform/events/EventDispatcher.hpp"

namespace server {

class MultiplayerController : public platform::events::EventDispatcher {
 public:
  static constexpr const char* STATE_DISCONNECT = "stateDisconnect";

  // Despawns the pawns and tells the session state machine to disconnect.
  void disconnect();

  // Events given to the session state machine, in order.
  const std::vector<std::string>& stateEvents() const { return stateEvents_; }

 private:
  void despawnPawns();
  void sendStateEvent(const std::string& event);
  std::vector<std::string> stateEvents_;
};

}  // namespace server
