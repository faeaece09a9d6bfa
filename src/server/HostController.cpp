/*
 * Turns passing time and the messages of other clients into the events of a state machine, and
 * gives each role its own traffic. A peer that hears no ping for HOST_FAULT_TIME enters Electing,
 * which votes for the lower ids and waits in Awaiting, or becomes host when there is nobody to
 * vote for. From Awaiting, a vote answer leads back to Peer and a timeout leads to Host. The
 * states keep their own send timers, share rcvAccumulator and hostState through the owner, and
 * reach the network through the world's multiplayer session.
 */
#include "server/HostController.hpp"

#include <vector>

#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/system/Trace.hpp"
#include "server/MultiplayerController.hpp"
#include "server/PeerController.hpp"
#include "server/PeerMsg.hpp"
#include "server/SignalServer.hpp"
#include "util/NetworkDebugDraw.hpp"
#include "util/NetworkRegistry.hpp"

namespace server {

namespace {

// The session the states act for; none outside a session, traced with what is skipped.
std::shared_ptr<MultiplayerController> session(const char* skipped) {
  auto mpc = game::World::get_instance()->multiplayer;
  if (!mpc) TRACE(std::string("ERROR - no multiplayer session: ") + skipped + " skipped");
  return mpc;
}

// Sent with reliable false, unlike votes and their answers: a lost vote answer would leave the
// voter waiting until it takes over as host.
void broadcastState(MultiplayerController& mpc, const std::shared_ptr<PeerMsgState>& state) {
  mpc.broadcast(PeerMsg(PeerMsg::ENTITY_STATE), false, state);
}

// Every shared value to each peer of the level.
void syncNodes(const MultiplayerController& mpc) {
  // Walks by index and copies each id, so that a sync that changes levelPeers invalidates nothing
  // held here.
  const auto& registry = util::NetworkRegistry::get_instance();
  for (std::size_t i = 0; i < mpc.levelPeers.size(); ++i) registry->syncAllNodes(std::string(mpc.levelPeers[i]));
}

void banner(const char* rule, const char* text) {
  TRACE(rule);
  TRACE(text);
  TRACE(rule);
}

}  // namespace

HostController::HostController() : fsm(model::kindOf<Init>(), *this) {
  using model::kindOf;
  // Peer has no direct way to Host: it must pass through Electing. ELECT is listed from Peer
  // alone, so a vote that arrives during a running election has no transition to start a second
  // one. Dead is no transition's source, so nothing here leads out of it.
  fsm.addTransition({kindOf<Electing>(), kindOf<Awaiting>(), kindOf<Init>()}, kindOf<Host>(), StateEvents::HOST);
  fsm.addTransition({kindOf<Awaiting>(), kindOf<Init>(), kindOf<Host>()}, kindOf<Peer>(), StateEvents::PEER);
  fsm.addTransition({kindOf<Peer>()}, kindOf<Electing>(), StateEvents::ELECT);
  fsm.addTransition({kindOf<Electing>()}, kindOf<Awaiting>(), StateEvents::AWAIT);
  fsm.addTransition({kindOf<Init>(), kindOf<Peer>(), kindOf<Host>(), kindOf<Electing>(), kindOf<Awaiting>()},
                    kindOf<Dead>(), StateEvents::DEAD);
}

void HostController::onConnected() {
  // Later links must not send PEER again: from Host or Awaiting that event would end the role.
  if (initialized) return;
  TRACE("HostController initialized.");
  initialized = true;
  makePeer();
}

void HostController::think(double time) { fsm.think(time); }

void HostController::recievePing(const std::string& peer) {
  if (get_isHost()) {
    TRACE("HOST ERROR: '" + peer + "' is pinging me, but *I'm* the host!");
    return;
  }
  // Only Peer adds to this counter, so a ping is what keeps a peer from calling an election.
  rcvAccumulator = 0;
  // The heartbeat names the host whose shared state and spawns this client takes from now on.
  if (const auto mpc = session("following the host")) mpc->followedHost = peer;
}

void HostController::recieveVote(const std::string& peer) {
  TRACE("got a host vote from:" + peer + ", respond...");
  // The answer goes out whatever this client's state, because the voter returns to Peer on it;
  // without it the voter would make itself host after AWAIT_TIMEOUT.
  if (const auto mpc = session("the vote answer")) mpc->send(PeerMsg(PeerMsg::ELECT_OK), true, peer);
  if (get_isHost()) {
    TRACE("We're already host, so don't bother electing...");
    return;
  }
  elect();
}

void HostController::recieveVoteOK() {
  TRACE("my vote was counted, return to being a peer");
  // With two votes sent, two answers may come: the first leaves Awaiting, and PEER has no
  // transition from Peer for the second.
  makePeer();
}

void HostController::makeHost() { fsm.send(StateEvents::HOST); }
void HostController::makePeer() { fsm.send(StateEvents::PEER); }
void HostController::elect() { fsm.send(StateEvents::ELECT); }
void HostController::waitForElection() { fsm.send(StateEvents::AWAIT); }
void HostController::disconnect() { fsm.send(StateEvents::DEAD); }

bool HostController::get_isHost() const { return fsm.inState({model::kindOf<Host>()}); }

void HostController::setHostState(const std::string& text) {
  hostState = text;
  util::NetworkDebugDraw::get_instance()->setHostState(text);
}

// --- peer ---

void Peer::enter(HostController& owner) {
  banner("-----------", "Just a Peer");
  // Gives a newly elected host a full HOST_FAULT_TIME for its first ping.
  owner.rcvAccumulator = 0;
  owner.setHostState("peer");
}

void Peer::think(double time, HostController& owner) {
  // With a ping every 2 s and a limit of 6 s, two lost pings in a row are tolerated.
  owner.rcvAccumulator += time;
  if (owner.rcvAccumulator >= HostController::HOST_FAULT_TIME) {
    banner("**************************", "HOST FAULT: no pings recieved - time to elect a new host...");
    owner.elect();  // the counter stays: entering Peer again clears it
  }
  // Still this state's turn to send, even when the election has just moved the machine on.
  stateAccumulator += time;
  if (stateAccumulator >= HostController::STATE_INTERVAL) sendState(owner);
  sharedAccumulator += time;
  if (sharedAccumulator >= HostController::SHARED_INTERVAL) syncMyShared(owner);
}

void Peer::sendState(HostController& owner) {
  // Reset to zero, not reduced by the interval: with steps of 0.02 s the state goes out at 0.06 s,
  // not 0.05 s. Done before the early returns, so an empty or clean state also waits a full
  // interval.
  stateAccumulator = 0;
  const auto& registry = util::NetworkRegistry::get_instance();
  if (registry->pawnEntities.empty()) {
    owner.setHostState("peer - empty");
    return;
  }
  const auto state = std::make_shared<PeerMsgState>(nullptr, registry->pawnEntities);
  if (state->eid.empty()) {
    owner.setHostState("peer - clean");
    return;
  }
  const auto mpc = session("the pawn state");
  if (!mpc) return;
  broadcastState(*mpc, state);
  owner.setHostState("peer - state: " + std::to_string(state->eid.size()));
}

void Peer::syncMyShared(HostController&) {
  sharedAccumulator = 0;
  util::NetworkRegistry::get_instance()->syncMyNodes();
  const auto mpc = session("the presence");
  if (!mpc) return;
  const auto& level = game::World::get_instance()->get_level();
  if (!level) {
    TRACE("Warning: no level to announce");
    return;
  }
  // Repeated with every shared sync; receivers that already list this client ignore it in
  // addLevelPeer, so the repeat only matters to those that have not added it yet.
  mpc->notifyInLevel(level->id);
}

// --- host ---

Host::Host() : mpc(game::World::get_instance()->multiplayer) {}

void Host::enter(HostController& owner) {
  banner("==============", "We're the Host");
  const auto session = mpc.lock();
  if (!session) {
    TRACE("ERROR - no multiplayer session: becoming host skipped");
    owner.setHostState("host");
    return;
  }
  // The peers follow whoever pinged last: tell them at once, before this host's state and spawns reach them.
  if (RunState::mode != RunState::BUILD_MODE && !session->levelPeers.empty()) sendPing(owner);
  session->onBecomeHost();
  syncNodes(*session);
  // Comes last, so that it replaces the text set by sendPing.
  owner.setHostState("host");
}

void Host::think(double time, HostController& owner) {
  const auto session = mpc.lock();
  // Alone or editing, the host stays silent and its counters stand still.
  if (!session || session->levelPeers.empty() || RunState::mode == RunState::BUILD_MODE) return;
  pingAccumulator += time;
  stateAccumulator += time;
  sharedAccumulator += time;
  // When several are due at once the ping goes first: receivers take shared rows only from the
  // host they follow, and the ping is what sets that.
  if (pingAccumulator >= HostController::PING_INTERVAL) sendPing(owner);
  if (stateAccumulator >= HostController::STATE_INTERVAL) sendState(owner);
  if (sharedAccumulator >= HostController::SHARED_INTERVAL) syncAllShared(owner);
}

void Host::sendPing(HostController& owner) {
  pingAccumulator = 0;
  const auto session = mpc.lock();
  if (!session) return;
  session->broadcast(PeerMsg(PeerMsg::HOST_PING), false);
  owner.setHostState("host - ping");
}

void Host::sendState(HostController& owner) {
  stateAccumulator = 0;
  const auto& registry = util::NetworkRegistry::get_instance();
  if (registry->sharedEntities.empty() && registry->pawnEntities.empty()) {
    owner.setHostState("host - nothing shared");
    return;
  }
  const auto state = std::make_shared<PeerMsgState>(&registry->sharedEntities, registry->pawnEntities);
  if (state->eid.empty()) {
    owner.setHostState("host - clean state");
    return;
  }
  const auto session = mpc.lock();
  if (!session) return;
  broadcastState(*session, state);
  owner.setHostState("host update s:" + std::to_string(registry->sharedEntities.size()) +
                     " p:" + std::to_string(registry->pawnEntities.size()));
}

void Host::syncAllShared(HostController&) {
  sharedAccumulator = 0;
  const auto session = mpc.lock();
  if (!session) return;
  syncNodes(*session);
  session->notifyInLevel(game::World::currentLevelId);
}

// --- election ---

void Electing::enter(HostController& owner) {
  TRACE("Need to elect a new host");
  const auto mpc = session("the votes");
  if (!mpc || mpc->levelPeers.empty()) {
    TRACE("We're the last one left, so we're the host now");
    owner.makeHost();
    owner.setHostState("host (attrition)");
    return;
  }
  // Without a signalling channel there is no own id to compare: nobody is voted for.
  std::string local;
  if (mpc->peerController && mpc->peerController->signalServer)
    local = mpc->peerController->signalServer->localUser();
  else
    TRACE("ERROR - no signalling channel: no own peer id, the votes are skipped");
  int votes = 0;
  const auto& peers = mpc->levelPeers;
  for (std::size_t i = 0; i < peers.size(); ++i) {
    const std::string peer = peers[i];
    // Ids compare as text, so "10" sorts below "9". With own id "c" and peers "a", "b" and "d", a
    // and b get a vote and d is skipped; a, finding nobody lower, becomes host.
    if (peer < local) {
      vote(owner, peer);
      ++votes;
    } else {
      TRACE("Skip this guy:" + peer + " >= " + local);
    }
  }
  if (votes > 0) {
    TRACE("Votes sent, now wait...");
    owner.waitForElection();
    owner.setHostState("awaiting poll");
  } else {
    TRACE("Noone here to vote for - we'll host");
    owner.makeHost();
    owner.setHostState("host (bully)");
  }
}

void Electing::vote(HostController& owner, const std::string& peer) {
  TRACE("voting for:" + peer);
  if (const auto mpc = session("the vote")) mpc->send(PeerMsg(PeerMsg::HOST_ELECT), true, peer);
  owner.setHostState("voting - " + peer);
}

void Awaiting::think(double time, HostController& owner) {
  accumulator += time;
  // Only the lack of an answer brings the code past this line: recieveVoteOK would have moved the
  // machine back to Peer.
  if (accumulator < HostController::AWAIT_TIMEOUT) return;
  TRACE("HOST ERROR: no vote responses recieved - we're taking over as host...");
  owner.makeHost();
  owner.setHostState("poll expired");
}

}  // namespace server
