#pragma once
// The multiplayer session of a game. A desktop build has no host page to carry the session, so the world
// never gets one here; the controller disconnects one when the editor opens, queues the messages the input
// routers send for the transport, and hands received messages to their consumers.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/events/EventDispatcher.hpp"
#include "server/PeerMsg.hpp"

namespace core {
class Entity;
}

namespace server {

class MultiplayerController : public platform::events::EventDispatcher {
 public:
  static constexpr const char* STATE_DISCONNECT = "stateDisconnect";
  // Messages waiting for the transport; past this the oldest are dropped (traced), so a session that never
  // drains cannot grow without bound.
  static constexpr std::size_t kMaxOutbox = 1024;

  // A message for every connected peer, with its payload until the serializer encodes it into `data`.
  struct Outgoing {
    PeerMsg msg;
    bool flag = false;
    std::shared_ptr<const PeerMsgPayload> payload;
  };

  // Despawns the pawns and tells the session state machine to disconnect.
  void disconnect();

  // Sends the message to every connected peer (queued in `outbox` for the transport).
  void broadcast(const PeerMsg& msg, bool flag, std::shared_ptr<const PeerMsgPayload> payload = nullptr);
  // A message from the peer with that user id, with its decoded payload.
  void recieve(const std::string& peerId, const PeerMsg& msg, const PeerMsgPayload& payload);
  // Whether a pawn of that peer is registered for replication here.
  static bool knowsPawnOf(const std::string& peerId);
  // A networked player entity went away: its peer's key states go with it.
  void cleanupNetworking(const std::shared_ptr<core::Entity>& entity);

  // Events given to the session state machine, in order.
  const std::vector<std::string>& stateEvents() const { return stateEvents_; }

  std::deque<Outgoing> outbox;

 private:
  void despawnPawns();
  void sendStateEvent(const std::string& event);
  std::vector<std::string> stateEvents_;
};

}  // namespace server
