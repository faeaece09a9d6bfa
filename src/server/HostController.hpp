#pragma once
// The host election of one session: every client runs one, the lowest peer id of a level ends up host. The host
// sends the heartbeat, the shared entities' state and every shared value; a peer sends its own pawns and values
// and watches the heartbeat.
#include <cstdint>
#include <memory>
#include <string>

#include "model/FSM.hpp"

namespace server {

class HostController;
class MultiplayerController;

// Who sends an entity's state: nobody, the host (Shared) or the owning client (Pawn).
struct ReplicationPolicy {
  static constexpr std::int32_t None = 0;
  static constexpr std::int32_t Shared = 1;
  static constexpr std::int32_t Pawn = 2;
};

struct StateEvents {
  static constexpr const char* HOST = "stateHost";
  static constexpr const char* PEER = "statePeer";
  static constexpr const char* ELECT = "stateElect";
  static constexpr const char* AWAIT = "stateAwait";
  static constexpr const char* DEAD = "stateDead";
};

using HostState = model::FSMState<HostController>;

class Init : public HostState {
 public:
  static constexpr const char* kName = "server.Init";
};

class Peer : public HostState {
 public:
  static constexpr const char* kName = "server.Peer";
  void enter(HostController& owner) override;
  void think(double time, HostController& owner) override;
  void sendState(HostController& owner);
  void syncMyShared(HostController& owner);
  double stateAccumulator = 0;
  double sharedAccumulator = 0;
};

class Host : public HostState {
 public:
  static constexpr const char* kName = "server.Host";
  Host();  // takes the world's session
  void enter(HostController& owner) override;
  void think(double time, HostController& owner) override;
  void sendPing(HostController& owner);
  void sendState(HostController& owner);
  void syncAllShared(HostController& owner);
  // Held weakly: the session owns, through its peer links, the machine that holds this state.
  std::weak_ptr<MultiplayerController> mpc;
  double pingAccumulator = 0;
  double stateAccumulator = 0;
  double sharedAccumulator = 0;
};

class Electing : public HostState {
 public:
  static constexpr const char* kName = "server.Electing";
  void enter(HostController& owner) override;
  void vote(HostController& owner, const std::string& peer);
};

class Awaiting : public HostState {
 public:
  static constexpr const char* kName = "server.Awaiting";
  void think(double time, HostController& owner) override;
  double accumulator = 0;
};

class Dead : public HostState {
 public:
  static constexpr const char* kName = "server.Dead";
};

class HostController {
 public:
  // Heartbeat lost after this long; votes unanswered after AWAIT_TIMEOUT; the host's pace.
  static constexpr double HOST_FAULT_TIME = 6.0;
  static constexpr double AWAIT_TIMEOUT = 4.0;
  static constexpr double PING_INTERVAL = 2.0;
  static constexpr double STATE_INTERVAL = 0.05;
  static constexpr double SHARED_INTERVAL = 4.0;

  HostController();
  HostController(const HostController&) = delete;
  HostController& operator=(const HostController&) = delete;

  // A peer link came up: the first one makes this client a peer.
  void onConnected();
  void think(double time);

  void recievePing(const std::string& peer);
  void recieveVote(const std::string& peer);
  void recieveVoteOK();

  void makeHost();
  void makePeer();
  void elect();
  void waitForElection();
  void disconnect();

  bool get_isHost() const;

  // Gives the overlay the election's text and keeps it in hostState.
  void setHostState(const std::string& text);

  model::FSM<HostController> fsm;
  double rcvAccumulator = 0;
  bool initialized = false;
  std::string hostState;  // the last text given to the overlay
};

}  // namespace server
