#pragma once
// The multiplayer session of a game. A desktop build has no host page to carry the session, so the world
// never gets one here; the controller disconnects one when the editor opens, queues the messages the input
// routers send for the transport, and hands received messages to their consumers.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/events/EventDispatcher.hpp"
#include "server/PeerMsg.hpp"

namespace core {
class Entity;
}

namespace server {

class PeerController;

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

  // Whether this peer is the session's elected host; never before the peer layer is connected.
  bool isHost() const;
  // Asks the host to make a shared object; only the host acts on it.
  void requestSpawnFromHost(std::int32_t classId, std::int32_t x, std::int32_t y, std::int32_t value);
  // A pawn made while playing: announced now and again to every peer that joins later.
  void dynamicPawnSpawn(const std::shared_ptr<core::Entity>& entity, std::int32_t x, std::int32_t y,
                        std::optional<std::int32_t> attachedTo = std::nullopt);
  // A shared object made while playing: the host announces it.
  void onSharedObjectSpawn(const std::shared_ptr<core::Entity>& entity,
                           std::optional<std::int32_t> attachedTo = std::nullopt);

  // Events given to the session state machine, in order.
  const std::vector<std::string>& stateEvents() const { return stateEvents_; }

  std::deque<Outgoing> outbox;
  // None until the session connects.
  std::shared_ptr<PeerController> peerController;
  // Per peer id: that peer's entity ids (as text) to the ids of the same entities here.
  std::map<std::string, std::map<std::string, std::int32_t>> netIdMap;
  // The spawn messages of the run-time pawns, kept for peers that join later.
  std::vector<Outgoing> pawnSpawns;

 private:
  void despawnPawns();
  void sendStateEvent(const std::string& event);
  std::vector<std::string> stateEvents_;
};

}  // namespace server
