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
#include "zbits/Serializer.hpp"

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

  // A message for every connected peer, its payload already encoded in `data`.
  struct Outgoing {
    PeerMsg msg;
    bool flag = false;
  };

  // Despawns the pawns and tells the session state machine to disconnect.
  void disconnect();

  // Sends the message to every connected peer (queued in `outbox` for the transport), with the payload
  // encoded into its `data`; none leaves `data` none, as the election types want.
  void broadcast(const PeerMsg& msg, bool flag, std::shared_ptr<PeerMsgPayload> payload = nullptr);
  // A message from the peer with that user id, as the transport read it: its `data` is decoded as the payload
  // class the type names. Bytes that do not decode drop the message, traced.
  void recieve(const std::string& peerId, const PeerMsg& msg);
  // A message from the peer with that user id, with its decoded payload.
  void recieve(const std::string& peerId, const PeerMsg& msg, const PeerMsgPayload& payload);
  // The payload in `msg.data`, read as the class the message type names; null for a type that carries none.
  // Throws zbits::Error for data that ends early or holds another class, and for data on a type without a
  // payload.
  std::shared_ptr<PeerMsgPayload> readPayload(const PeerMsg& msg);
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

  // Encodes what this peer sends and decodes what it receives.
  zbits::Serializer serializer;
  std::deque<Outgoing> outbox;
  // None until the session connects.
  std::shared_ptr<PeerController> peerController;
  // Per peer id: that peer's entity ids (as text) to the ids of the same entities here.
  std::map<std::string, std::map<std::string, std::int32_t>> netIdMap;
  // The spawn messages of the run-time pawns, kept for peers that join later.
  std::vector<Outgoing> pawnSpawns;

 private:
  void despawnPawns();
  // Queues an encoded message, dropping the oldest when the outbox is full.
  void send(Outgoing out);
  // Encodes the payload into the message; false (traced) when it cannot be.
  bool encode(PeerMsg& msg, const std::shared_ptr<PeerMsgPayload>& payload);
  void sendStateEvent(const std::string& event);
  std::vector<std::string> stateEvents_;
};

}  // namespace server
