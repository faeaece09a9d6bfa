#pragma once
// The session object of a multiplayer game, held in World::multiplayer: it owns the connection state machine,
// the peer links once they exist, the serializer of its payloads and the per-peer bookkeeping of what it has
// received; every peer message of this client leaves through broadcast or send and enters through recieve.
// The shipped program never makes one; tests and the test launcher do.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Limits.hpp"
#include "base/zbits/Serializer.hpp"
#include "model/FSM.hpp"
#include "platform/events/EventDispatcher.hpp"
#include "server/PeerController.hpp"
#include "server/PeerMsg.hpp"

namespace core {
class Entity;
class EntityClass;
}  // namespace core

namespace server {

class MultiplayerController;
class RESTClientEvent;

struct MPStateEvents {
  static constexpr const char* CONNECT = "stateConnect";
  static constexpr const char* CONNECTED = "stateConnected";
  static constexpr const char* DISCONNECT = "stateDisconnect";
};

using ConnectionState = model::FSMState<MultiplayerController>;

class Disconnected : public ConnectionState {
 public:
  static constexpr const char* kName = "server.Disconnected";
  void enter(MultiplayerController& owner) override;
};

// Fetches the relay and signalling information, makes the peer links and waits for the first link.
class Connecting : public ConnectionState, public std::enable_shared_from_this<Connecting> {
 public:
  static constexpr const char* kName = "server.Connecting";
  static constexpr std::size_t MAX_ICE = 6;
  void enter(MultiplayerController& owner) override;
  void exit(MultiplayerController& owner) override;
  void loadConnectionInfo();
  void onConnectionInfo(platform::events::Event& event);
  void handleConnectionComplete(platform::events::Event& event);

  bool abort = false;
  MultiplayerController* mpc = nullptr;
  RtcConnectionInfo rtcConnectionInfo;
};

// Wires the peer links to the controller and replays what arrived early.
class Connected : public ConnectionState, public std::enable_shared_from_this<Connected> {
 public:
  static constexpr const char* kName = "server.Connected";
  void enter(MultiplayerController& owner) override;
  void exit(MultiplayerController& owner) override;
  void handleP2pConnect(platform::events::Event& event);
  void handleP2pDisconnect(platform::events::Event& event);

  MultiplayerController* mpc = nullptr;
};

class MultiplayerController : public platform::events::EventDispatcher {
 public:
  // Frame-gap bounds of state replication, in local logic frames.
  static constexpr std::int32_t MAX_STATE_FRAME_SKIP = 4;
  static constexpr std::int32_t NEEDS_UPDATE_AFTER = 30;
  static constexpr double MOUSE_INTERVAL = 0.05;
  // SPAWN messages held while the first level loads; past this the newest are dropped, traced.
  static constexpr std::size_t MAX_PENDING_REMOTE_SPAWNS = 256;
  // Entities one peer's spawns and requests may keep alive here (core::limits::PEER_ENTITIES); past this its
  // spawns are refused, traced.
  static constexpr std::size_t MAX_ENTITIES_PER_PEER = static_cast<std::size_t>(core::limits::PEER_ENTITIES.max);
  // Own run-time pawns replayed to peers that join later; past this a new one is not listed, traced.
  static constexpr std::size_t MAX_DYNAMIC_SPAWNS = 1024;
  // Cells tried on each side of a pawn's placed cell for its start cell in a session.
  static constexpr std::int32_t START_CELL_SEARCH = 32;

  // One pawn placement of the current level.
  struct PawnSpec {
    std::shared_ptr<core::EntityClass> entityClass;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t id = 0;
    std::int32_t levelId = 0;
    std::string name;
  };
  struct PendingSpawn {
    std::string peer;
    PeerMsg msg;
  };

  MultiplayerController();
  ~MultiplayerController() override;

  void connect();
  // Removes every level peer's entities, then disconnects.
  void disconnect();
  void cleanup();
  void think();

  // Refused, traced, unless connected.
  void broadcast(const PeerMsg& msg, bool reliable);
  void send(const PeerMsg& msg, bool reliable, const std::string& peer);
  // The same with the payload encoded into a copy of the envelope first; a payload that cannot be encoded is
  // traced and nothing is sent.
  void broadcast(const PeerMsg& msg, bool reliable, const std::shared_ptr<PeerMsgPayload>& payload);
  void send(const PeerMsg& msg, bool reliable, const std::string& peer, const std::shared_ptr<PeerMsgPayload>& payload);
  void broadcastEvent(std::int32_t event, std::int32_t value);
  void sendEvent(std::int32_t event, std::int32_t value, const std::string& peer);
  void sendMousePos(std::int32_t x, std::int32_t y);

  // The receive dispatch. Data that does not decode as the payload class the type names is dropped, traced.
  void recieve(const PeerMsg& msg, const std::string& peer);
  // The payload in `msg.data` as the class the type names; null for a type without one. Throws zbits::Error for
  // data that ends early, holds another class, or sits on a type without a payload.
  std::shared_ptr<PeerMsgPayload> readPayload(const PeerMsg& msg);
  void handleRemoteEvent(const PeerMsgEvent& payload, const std::string& peer);
  void handleRemoteMouseMove(const PeerMsgMouseMove& payload, const std::string& peer);
  void handleRemoteMouseClick(const PeerMsgMouseClick& payload, const std::string& peer);

  bool isHost() const;
  void dumpNetIds() const;

  // --- entity state replication ---
  void handleStateUpdate(const PeerMsgState& state, const std::string& peer);
  void applyState(const std::string& peer, const PeerMsgState& state);
  void mapPawnToEntity(const std::string& peer, std::int32_t peerEntityId, std::int32_t localId);

  // --- level presence and pawn copies ---
  void notifyInLevel(std::int32_t levelId, const std::optional<std::string>& peer = std::nullopt);
  void leaveLevel(std::int32_t levelId);
  void handleInLevelEvent(const std::string& peer, std::int32_t value);
  bool addLevelPeer(const std::string& peer);
  bool removeLevelPeer(const std::string& peer);
  void addPawnSpec(const PawnSpec& spec);
  void onLevelLoaded();
  void resetLevelData();
  void onBecomeHost();
  void spawnPawns(const std::string& peer);
  void spawnPawn(const std::string& peer, const std::shared_ptr<core::EntityClass>& entityClass,
                 std::int32_t peerEntityId, std::int32_t x, std::int32_t y, std::int32_t attachId = 0);
  void despawnPawns(const std::string& peer);
  void cleanupNetworking(const std::shared_ptr<core::Entity>& entity);
  // Puts this client's placed pawns on the start cell of its place in the session's join order: the rank-th
  // free cell from the placed one (the placed cell itself for the first client), so that no two clients' pawns
  // start on one cell. Once per level load, in the first step that knows the rank.
  void placeOwnPawns(std::size_t rank);

  // --- run-time spawns and despawns ---
  void dynamicPawnSpawn(const std::shared_ptr<core::Entity>& entity, std::int32_t x, std::int32_t y,
                        std::int32_t attachId = 0);
  void requestSpawnFromHost(std::int32_t classId, std::int32_t x, std::int32_t y, std::int32_t value);
  void handleRemoteSpawnReq(const PeerMsgSpawnReq& payload, const std::string& peer);
  void onSharedObjectSpawn(const std::shared_ptr<core::Entity>& entity, std::int32_t attachId = 0);
  void handleRemoteSpawn(const PeerMsgSpawn& payload, const std::string& peer);
  void onSharedObjectDespawn(std::int32_t entityId);
  void handleRemoteDespawn(const std::string& peer, std::int32_t entityId);

  std::shared_ptr<PeerController> peerController;
  model::FSM<MultiplayerController> fsm;
  zbits::Serializer serializer;
  double deltaStart = 0;
  double deltaEnd = 0;
  std::map<std::string, std::int32_t> lastPeerFrame;
  std::map<std::string, std::int32_t> lastPeerTime;
  std::map<std::string, std::int32_t> lastPeerMouse;
  double stateAccumulator = 0;
  std::vector<PawnSpec> pawnSpecs;
  std::map<std::string, std::map<std::int32_t, std::int32_t>> netIdMap;
  std::vector<std::string> levelPeers;
  bool inLevel = false;
  bool levelDataLoaded = false;
  std::vector<std::string> pawnSpawnQueue;
  std::deque<PendingSpawn> pendingRemoteSpawns;
  // The host whose heartbeat this client took last: the one whose shared state and spawns it accepts.
  std::optional<std::string> followedHost;
  // This level's own pawns stand on their start cells.
  bool ownPawnsPlaced = false;
  // Local ids of the copies made from pawn placements that wait, out of play, for their owner's first row.
  std::set<std::int32_t> parkedCopies;

 private:
  bool encodeInto(PeerMsg& msg, const std::shared_ptr<PeerMsgPayload>& payload);
  // Whether a state row from the peer may change the entity: not this client's own, a pawn only by its owner,
  // anything else only by the followed host while this client is not host.
  bool mayChange(const core::Entity& target, const std::string& peer) const;

  // --- spawns (level presence and run-time spawns) ---
  // The holder a peer's attach id names here: through its map, else a placed entity; never an own pawn.
  std::shared_ptr<core::Entity> attachHolder(const std::string& peer, std::int32_t attachId);
  // Whether the peer's spawns and requests may keep one more entity alive here: within its spawns for this
  // second, the entities it keeps and the level's own entity limit. The first refusal of a second is traced,
  // the others counted in one line when the second is over.
  bool mayKeepAnother(const std::string& peer);
  // Why a spawn of a peer is refused: each is traced once a second for the peer.
  enum SpawnRefusal : std::uint32_t { OVER_RATE = 1, LEVEL_FULL = 2, KEEPS_TOO_MANY = 4, NOT_HOST = 8, NO_CLASS = 16 };
  bool refuseSpawn(const std::string& peer, SpawnRefusal why, const std::string& text);
  // Starts a new second of spawn budgets once a second has passed.
  void spendSpawnSecond(double dt);
  struct SpawnBudget {
    std::int64_t taken = 0;
    std::int64_t refused = 0;
    std::uint32_t traced = 0;  // the refusals of this second already traced
  };
  SpawnBudget* spawnBudgetOf(const std::string& peer);
  std::map<std::string, SpawnBudget> spawnBudgets_;
  double spawnSecond_ = 0;
  // Takes the entity's network ghost off the overlay.
  static void dropGhost(core::Entity& entity);
  // A copy of a peer's placed pawn stands where that peer's own pawn does only once its first row came: until
  // then it has no body in the space and is not drawn, so it cannot push this client's pawn off the cell
  // both were placed on.
  void parkCopy(core::Entity& copy);
  void unparkCopy(core::Entity& copy, std::int32_t x, std::int32_t y);
  // Entities the host made at each peer's request, held weakly.
  std::map<std::string, std::vector<std::weak_ptr<core::Entity>>> requestedSpawns;
};

}  // namespace server
