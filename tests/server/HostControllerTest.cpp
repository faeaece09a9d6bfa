// The host election: who becomes host and when, what each state sends and at what pace, and what is refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/RunState.hpp"
#include "logic/triggers/TriggerLevel.hpp"
#include "platform/system/Trace.hpp"
#include "server/HostController.hpp"
#include "server/SignalServer.hpp"
#include "support/ScopedValue.hpp"
#include "support/TestSession.hpp"
#include "util/NetworkRegistry.hpp"

// Named, so that its using-declarations stay out of the other tests of a unity batch.
namespace host_election {

using namespace server;
using model::kindOf;

// The election of a connected session; its own id comes from a signalling channel (a "u" and hex digits), so
// "t9" and "u" sort below it, "v0" and "u~" above.
class Election : public ::testing::Test {
 protected:
  void SetUp() override {
    session.links->signalServer = std::make_shared<SignalServer>();
    local = session.links->signalServer->localUser();
    ASSERT_EQ(local.substr(0, 1), "u");
  }

  HostController& hc() { return *session.links->hostController; }
  template <class S>
  bool in() {
    return hc().fsm.stateClass() == kindOf<S>();
  }
  // A peer, as onConnected makes it, with these clients in its level.
  void peerWith(std::vector<std::string> others) {
    session.mpc->levelPeers = std::move(others);
    hc().onConnected();
    ASSERT_TRUE(in<Peer>());
  }
  // The peers that got a message of the type, each sent to it alone and reliably.
  std::vector<std::string> sentTo(std::int32_t msgType) {
    std::vector<std::string> peers;
    for (const auto& s : session.sent(msgType)) {
      EXPECT_TRUE(s.reliable);
      peers.push_back(s.peer.value_or("<all>"));
    }
    return peers;
  }
  template <class S>
  std::shared_ptr<S> state() {
    return std::dynamic_pointer_cast<S>(hc().fsm.state());
  }

  sessiontest::TestSession session;
  platform::system::TraceCapture trace;
  std::string local;
};

TEST_F(Election, TheFirstLinkMakesAPeerAndOnlyTheFirst) {
  EXPECT_TRUE(in<Init>());
  hc().onConnected();
  hc().onConnected();
  EXPECT_TRUE(in<Peer>());
  EXPECT_EQ(hc().hostState, "peer");
  const auto messages = trace.messages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "HostController initialized."), 1);
  EXPECT_FALSE(trace.contains("invalid while in state"));  // a second makePeer was never sent
}

// Votes go only to lower ids; whoever finds nobody lower, or nobody at all, hosts.
TEST_F(Election, TheLowestIdHosts) {
  const struct {
    const char* name;
    std::vector<std::string> others;  // "=" stands for the own id
    std::vector<std::string> votes;
    bool host;
    const char* text;
  } cases[] = {
      {"alone", {}, {}, true, "host (attrition)"},
      {"all others above, one equal", {"v0", "=", "u~"}, {}, true, "host (bully)"},
      {"two below, one above", {"t9", "v0", "u"}, {"t9", "u"}, false, "awaiting poll"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sessiontest::TestSession fresh;
    fresh.links->signalServer = session.links->signalServer;
    auto& hc = *fresh.links->hostController;
    std::vector<std::string> others;
    for (const auto& o : c.others) others.push_back(o == "=" ? local : o);
    fresh.mpc->levelPeers = others;
    hc.onConnected();
    hc.elect();
    std::vector<std::string> votes;
    for (const auto& s : fresh.sent(PeerMsg::HOST_ELECT)) votes.push_back(s.peer.value_or("<all>"));
    EXPECT_EQ(votes, c.votes);
    EXPECT_EQ(hc.get_isHost(), c.host);
    EXPECT_EQ(hc.fsm.stateClass() == kindOf<Awaiting>(), !c.host);
    EXPECT_EQ(hc.hostState, c.text);
  }
  EXPECT_TRUE(trace.contains("Skip this guy:v0 >= " + local));
  EXPECT_TRUE(trace.contains("We're the last one left, so we're the host now"));
  EXPECT_TRUE(trace.contains("Noone here to vote for - we'll host"));
}

TEST_F(Election, APeerElectsWhenTheHeartbeatIsSixSecondsOld) {
  peerWith({"t9"});
  hc().think(4.0);
  hc().recievePing("t9");  // any heartbeat before the fault sets the count back
  EXPECT_EQ(hc().rcvAccumulator, 0);
  EXPECT_EQ(session.mpc->followedHost, "t9");
  hc().think(4.0);
  hc().think(1.75);
  EXPECT_TRUE(in<Peer>());
  hc().think(0.25);
  EXPECT_TRUE(trace.contains("HOST FAULT: no pings recieved - time to elect a new host..."));
  EXPECT_TRUE(in<Awaiting>());
  EXPECT_EQ(sentTo(PeerMsg::HOST_ELECT), std::vector<std::string>{"t9"});
}

TEST_F(Election, AnUnansweredPollExpiresAfterFourSeconds) {
  peerWith({"t9"});
  hc().elect();
  ASSERT_TRUE(in<Awaiting>());
  hc().think(3.75);
  hc().recievePing("t9");  // a heartbeat does not stop the poll's clock
  EXPECT_TRUE(in<Awaiting>());
  hc().think(0.25);
  EXPECT_TRUE(hc().get_isHost());
  EXPECT_EQ(hc().hostState, "poll expired");
  EXPECT_TRUE(trace.contains("HOST ERROR: no vote responses recieved - we're taking over as host..."));
}

// ELECT_OK brings a waiting voter or a host back to being a peer; a plain peer refuses it.
TEST_F(Election, AnAnswerMakesAPeer) {
  peerWith({"t9"});
  trace.clear();
  hc().recieveVoteOK();
  EXPECT_TRUE(trace.contains("Event 'statePeer' invalid while in state 'server.Peer'"));
  hc().elect();
  hc().think(1.0);
  hc().rcvAccumulator = 3.0;
  hc().recieveVoteOK();
  EXPECT_TRUE(in<Peer>());
  EXPECT_EQ(hc().rcvAccumulator, 0);
  hc().elect();
  hc().think(4.0);
  ASSERT_TRUE(hc().get_isHost());
  hc().recieveVoteOK();
  EXPECT_TRUE(in<Peer>());
  EXPECT_FALSE(hc().get_isHost());
}

// A vote is always answered; it starts an election only in a plain peer.
TEST_F(Election, AVoteIsAnsweredInEveryState) {
  peerWith({"t9", "v0"});
  hc().recieveVote("v0");
  EXPECT_TRUE(in<Awaiting>());  // answered, then voted for t9
  hc().recieveVote("v0");
  EXPECT_TRUE(trace.contains("Event 'stateElect' invalid while in state 'server.Awaiting'"));
  EXPECT_TRUE(in<Awaiting>());
  hc().think(4.0);
  ASSERT_TRUE(hc().get_isHost());
  hc().recieveVote("v0");
  EXPECT_TRUE(trace.contains("We're already host, so don't bother electing..."));
  EXPECT_TRUE(hc().get_isHost());
  EXPECT_EQ(sentTo(PeerMsg::ELECT_OK), (std::vector<std::string>{"v0", "v0", "v0"}));
  EXPECT_EQ(sentTo(PeerMsg::HOST_ELECT), std::vector<std::string>{"t9"});
}

TEST_F(Election, AHostIgnoresHeartbeats) {
  peerWith({"v0"});
  hc().elect();
  ASSERT_TRUE(hc().get_isHost());
  session.mpc->followedHost = "t0";
  hc().think(1.0);
  hc().recievePing("v0");
  EXPECT_TRUE(trace.contains("HOST ERROR: 'v0' is pinging me, but *I'm* the host!"));
  EXPECT_TRUE(hc().get_isHost());
  EXPECT_EQ(session.mpc->followedHost, "t0");  // a host follows nobody
  EXPECT_EQ(state<Host>()->pingAccumulator, 1.0);
}

TEST_F(Election, ADisconnectedElectionRefusesEverything) {
  peerWith({"t9"});
  hc().disconnect();
  ASSERT_TRUE(in<Dead>());
  trace.clear();
  hc().makeHost();
  hc().makePeer();
  hc().elect();
  hc().waitForElection();
  hc().disconnect();
  hc().recieveVoteOK();
  hc().think(100);
  EXPECT_TRUE(in<Dead>());
  EXPECT_EQ(hc().rcvAccumulator, 0);
  std::size_t refused = 0;
  for (const auto& m : trace.messages()) refused += m.find("invalid while in state 'server.Dead'") != std::string::npos;
  EXPECT_EQ(refused, 6u);
}

// A host pings on entering, so peers follow it before its state arrives; then it pings every 2 s, resetting the
// count to 0; alone or editing it sends nothing and its counters stand still.
TEST_F(Election, AHostPingsOnlyWithPeersAndOutsideEditing) {
  peerWith({});
  hc().elect();
  ASSERT_TRUE(hc().get_isHost());
  EXPECT_TRUE(session.sent().empty());  // alone: no ping on entering either
  hc().think(10.0);
  EXPECT_EQ(state<Host>()->pingAccumulator, 0);
  session.mpc->levelPeers = {"v0"};
  {
    testsupport::ScopedValue<std::int32_t> editing(RunState::mode, RunState::BUILD_MODE);
    hc().think(10.0);
  }
  EXPECT_TRUE(session.sent().empty());
  EXPECT_EQ(state<Host>()->sharedAccumulator, 0);
  hc().think(1.5);
  EXPECT_TRUE(session.sent(PeerMsg::HOST_PING).empty());
  hc().think(0.75);
  const auto pings = session.sent(PeerMsg::HOST_PING);
  ASSERT_EQ(pings.size(), 1u);
  EXPECT_FALSE(pings[0].peer);
  EXPECT_FALSE(pings[0].reliable);
  EXPECT_EQ(state<Host>()->pingAccumulator, 0);  // set back, not reduced by 2.0
  EXPECT_EQ(hc().hostState, "host - nothing shared");

  // Entering again with a level peer pings at once.
  hc().makePeer();
  session.clearSent();
  hc().elect();
  ASSERT_TRUE(hc().get_isHost());
  const auto sent = session.sent();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].msg.msgType, PeerMsg::HOST_PING);
  EXPECT_EQ(session.sent(PeerMsg::HOST_PING).size(), 1u);
  EXPECT_EQ(hc().hostState, "host (bully)");
}

// What the host's and a peer's states carry, on a level with entities.
class ElectionStates : public trigger_level::TriggerLevel {
 protected:
  void SetUp() override {
    TriggerLevel::SetUp();
    session = std::make_unique<sessiontest::TestSession>();
    session->mpc->levelPeers = {"v0"};
    hc().onConnected();
    auto crate = makeClass(1, "Crate", true);
    for (std::int32_t id : {1, 2, 3}) {
      auto e = place(crate, id, 10.0 * id, 0);
      e->physics = nullptr;  // without a body a row is sent only while marked dirty
      entities.push_back(e);
    }
  }
  void TearDown() override {
    session.reset();
    TriggerLevel::TearDown();
  }
  server::HostController& hc() { return *session->links->hostController; }
  void dirty(bool value) {
    for (auto& e : entities) e->netStateDirty = value;
  }
  // The entity ids of the states sent since the last look.
  std::vector<std::vector<std::int32_t>> states() {
    std::vector<std::vector<std::int32_t>> out;
    for (const auto& s : session->sent(server::PeerMsg::ENTITY_STATE)) {
      EXPECT_FALSE(s.peer);
      EXPECT_FALSE(s.reliable);
      auto payload = session->payloadAs<server::PeerMsgState>(s);
      out.push_back(payload ? payload->eid : std::vector<std::int32_t>{-1});
    }
    session->clearSent();
    return out;
  }

  std::unique_ptr<sessiontest::TestSession> session;
  std::vector<std::shared_ptr<core::Entity>> entities;
};

TEST_F(ElectionStates, APeerSendsOnlyItsOwnPawns) {
  const auto& registry = util::NetworkRegistry::get_instance();
  hc().think(0.05);
  EXPECT_EQ(hc().hostState, "peer - empty");
  registry->setShared(entities[0]);
  registry->setPawn(entities[1]);
  registry->setPawn(entities[2]);
  dirty(true);
  hc().think(0.05);
  EXPECT_TRUE(states().empty());
  EXPECT_EQ(hc().hostState, "peer - clean");
  entities[2]->isMine = true;
  hc().think(0.04);
  EXPECT_TRUE(states().empty());
  hc().think(0.01);
  EXPECT_EQ(states(), (std::vector<std::vector<std::int32_t>>{{3}}));
  EXPECT_EQ(hc().hostState, "peer - state: 1");
}

TEST_F(ElectionStates, AHostSendsItsSharedEntitiesAndOwnPawns) {
  const auto& registry = util::NetworkRegistry::get_instance();
  hc().elect();
  ASSERT_TRUE(hc().get_isHost());
  session->clearSent();
  hc().think(0.05);
  EXPECT_EQ(hc().hostState, "host - nothing shared");
  registry->setShared(entities[0]);
  registry->setPawn(entities[1]);
  registry->setPawn(entities[2]);
  entities[2]->isMine = true;
  hc().think(0.05);  // all at rest
  EXPECT_TRUE(states().empty());
  EXPECT_EQ(hc().hostState, "host - clean state");
  dirty(true);
  hc().think(0.05);
  EXPECT_EQ(states(), (std::vector<std::vector<std::int32_t>>{{1, 3}}));
  EXPECT_EQ(hc().hostState, "host update s:1 p:2");  // the registry's lists, not the rows
}

}  // namespace host_election
