// The multiplayer blocks in a playing level: Shared keeps a value per entity and sends each local change to
// every connected peer; Player Count counts the players after each peer change; Player Check tells this
// client's pawns from everything else.
#include <gtest/gtest.h>

#include "base/events/RtcEvent.hpp"
#include "logic/multiplayer/PlayerCheck.hpp"
#include "logic/multiplayer/PlayerCount.hpp"
#include "logic/multiplayer/SharedValue.hpp"
#include "logic/triggers/TriggerLevel.hpp"
#include "server/PeerMsg.hpp"
#include "support/TestSession.hpp"
#include "util/NetworkRegistry.hpp"

namespace {

using logic::multiplayer::PlayerCheck;
using logic::multiplayer::PlayerCount;
using logic::multiplayer::SharedValue;
using platform::Dynamic;
using server::PeerMsg;
using server::PeerMsgSharedVal;

// Tests here place entities of a class that holds the block and signal the block directly or let
// frames run. What leaves its outputs shows up in `probe->log` as "output:number"; what goes to
// other clients is read from a TestSession. A test without a session shows what the blocks do when
// not connected.
class MultiplayerBlocksTest : public trigger_level::TriggerLevel {
 protected:
  std::shared_ptr<core::EntityClass> playerClass() {
    auto cls = makeClass(2, "Player");
    // The policy makes each entity a pawn of one client, which Shared and Player Check look at; a
    // plain class from makeClass() has no such owner.
    cls->set_replicationPolicy(util::NetworkRegistry::POLICY_PAWN);
    return cls;
  }
  std::shared_ptr<SharedValue> shared(const std::shared_ptr<core::EntityClass>& cls, std::int32_t startVal = 0) {
    return block<SharedValue>("logic.multiplayer.SharedValue", cls,
                              Dynamic::record({{"startVal", startVal}, {"uuid", "0123456789abcdef"}}));
  }
  // The value and peer of every SHARED_VAL handed to the page since the last look.
  std::vector<std::pair<std::int32_t, std::string>> sharedSends(sessiontest::TestSession& session) {
    std::vector<std::pair<std::int32_t, std::string>> out;
    for (const auto& s : session.sent(PeerMsg::SHARED_VAL)) {
      EXPECT_TRUE(s.reliable);
      // A message addressed to no single peer would appear as "(all)" and fail the comparisons,
      // which expect one message per peer.
      out.emplace_back(session.payloadAs<PeerMsgSharedVal>(s)->value, s.peer.value_or("(all)"));
    }
    // Cleared so that each look covers only the signals since the one before.
    session.clearSent();
    return out;
  }
  using Sends = std::vector<std::pair<std::int32_t, std::string>>;
  using Log = std::vector<std::string>;
};

TEST_F(MultiplayerBlocksTest, SharedSendsEachLocalChangeToEveryConnectedPeer) {
  auto crates = makeClass(1, "Crate");
  auto value = shared(crates, 10);
  // Creating the block is enough to switch networking on for its class.
  EXPECT_TRUE(crates->networkEnabled);
  auto a = place(crates, 5, 0, 0);
  auto b = place(crates, 6, 40, 0);
  sessiontest::TestSession session;
  session.links->p2pPeers = {"p1", "p2"};

  value->evaluate(a, 1, 3.0, std::nullopt, nullptr);  // "+" from the start value
  // The start value 10 plus 3 makes 13, sent once to each of the two peers.
  EXPECT_EQ(sharedSends(session), (Sends{{13, "p1"}, {13, "p2"}}));
  value->evaluate(a, 0, 13.0, std::nullopt, nullptr);  // "send" of what it holds
  EXPECT_TRUE(sharedSends(session).empty());
  // An equal value is traced as skipped and not sent, yet "sync" still fires, hence the second
  // "0:13" in the log further down.
  EXPECT_EQ(traced("**** SKIP SharedValue UPDATE ****"), 1u);
  // Compared before truncation: 2.9 differs from 2, so 2 goes out again.
  value->evaluate(a, 0, 2.0, std::nullopt, nullptr);
  value->evaluate(a, 0, 2.9, std::nullopt, nullptr);
  EXPECT_EQ(sharedSends(session), (Sends{{2, "p1"}, {2, "p2"}, {2, "p1"}, {2, "p2"}}));
  EXPECT_EQ(traced("**** SKIP SharedValue UPDATE ****"), 1u);
  // "+" always counts as a change; a "+" of 0 too.
  value->evaluate(b, 1, -4.0, std::nullopt, nullptr);
  value->evaluate(b, 1, 0.0, std::nullopt, nullptr);
  // Entity 6 starts from 10 on its own, not from the value of entity 5: 10 - 4 = 6, and adding 0
  // sends the 6 again.
  EXPECT_EQ(sharedSends(session), (Sends{{6, "p1"}, {6, "p2"}, {6, "p1"}, {6, "p2"}}));
  // One entry per signal, the skipped one included, however many peers there are.
  EXPECT_EQ(probe->log, (Log{"0:13", "0:13", "0:2", "0:2", "0:6", "0:6"}));
  // Any other input only fires "sync".
  value->evaluate(a, 4, 99.0, std::nullopt, nullptr);
  // The 99 is ignored; what goes out is the 2 the entity already holds.
  EXPECT_EQ(probe->log.back(), "0:2");
  // The registry holds the same values for the syncs.
  const auto& values = util::NetworkRegistry::get_instance()->nodes.at(value->uuid).values;
  // Keyed by entity id, so 5 holds 2 and 6 holds 6.
  EXPECT_EQ(values, (std::map<std::int32_t, std::int32_t>{{5, 2}, {6, 6}}));
}

TEST_F(MultiplayerBlocksTest, SharedStartsFromZeroAndKeepsValuesWithoutASession) {
  auto crates = makeClass(1, "Crate");
  auto value = shared(crates);
  auto a = place(crates, 5, 0, 0);
  value->evaluate(a, 1, -4.0, std::nullopt, nullptr);
  EXPECT_EQ(probe->log, (Log{"0:-4"}));
  // Only the sending needs a session: the value is still stored, registered and sent on from the
  // output.
  EXPECT_EQ(traced("Error - cannot update shared value without MultiplayerController & PeerController"), 1u);
  EXPECT_EQ(util::NetworkRegistry::get_instance()->nodes.at(value->uuid).values.at(5), -4);
  value->evaluate(nullptr, 1, 1.0, std::nullopt, nullptr);
  EXPECT_EQ(traced("ERROR - SharedValue evaluate called with null entity!"), 1u);
  // The signal without an entity adds no log entry; the one there is comes from the -4.
  EXPECT_EQ(probe->log.size(), 1u);
}

TEST_F(MultiplayerBlocksTest, AnotherClientsPawnTakesValuesOnlyFromTheNetwork) {
  auto players = playerClass();
  auto value = shared(players, 1);
  auto theirs = place(players, 7, 0, 0);
  // A peer id other than this client's makes the pawn someone else's.
  theirs->peerId = "p1";
  sessiontest::TestSession session;
  session.links->p2pPeers = {"p1"};

  value->evaluate(theirs, 1, 5.0, std::nullopt, nullptr);
  EXPECT_EQ(traced("Do not evaluate Shared block inside of someone else's Pawn"), 1u);
  EXPECT_TRUE(probe->log.empty());
  // Refused before anything is stored: not even the start value is entered for this entity.
  EXPECT_FALSE(value->states.contains(theirs));
  // From the network: stored and shown, never passed on.
  value->evaluate(theirs, SharedValue::FROM_NETWORK, 8.0, std::nullopt, nullptr);
  // The network's 8 replaces the value; it is not added to the start value 1.
  EXPECT_EQ(probe->log, (Log{"0:8"}));
  // Peer p1 is connected, so a value sent back to it would show up here.
  EXPECT_TRUE(sharedSends(session).empty());
  EXPECT_EQ(util::NetworkRegistry::get_instance()->nodes.at(value->uuid).values.at(7), 8);
}

TEST_F(MultiplayerBlocksTest, AStartValueChangeReachesRunningEntitiesOnlyInsideTheEditor) {
  auto crates = makeClass(1, "Crate");
  auto value = shared(crates, 3);
  auto a = place(crates, 5, 0, 0);
  value->evaluate(a, 1, 1.0, std::nullopt, nullptr);
  // In a play-only run the entity stays at 3 + 1 = 4, although the start value is now 20.
  RunState::playOnly = true;
  value->set_startVal(20);
  EXPECT_EQ(value->states.at(a), 4);
  RunState::playOnly = false;
  RunState::live = true;
  value->set_startVal(30);
  EXPECT_EQ(value->states.at(a), 30);
  EXPECT_EQ(value->get_startVal(), 30);

  // Moves the value to 31 first, so that the 30 after the reset is a real change.
  value->evaluate(a, 1, 1.0, std::nullopt, nullptr);
  value->resetEntity(a);
  EXPECT_EQ(value->states.at(a), 30);
  // Unlike resetEntity(), which writes the start value back, this removes the entry altogether.
  value->reset(false);  // placed entities start over with the level
  EXPECT_FALSE(value->states.contains(a));
}

TEST_F(MultiplayerBlocksTest, SharedKeepsItsIdentityInItsRecord) {
  auto crates = makeClass(1, "Crate");
  auto value = shared(crates, 4);
  const auto saved = value->data();
  EXPECT_EQ(saved.field("uuid").asText(), "0123456789abcdef");
  EXPECT_EQ(saved.field("startVal").asInt(), 4);
  // A new block draws a fresh identity; each registers its own record.
  auto fresh = block<SharedValue>("logic.multiplayer.SharedValue", crates);
  // Without a uuid in its record the block makes one of 16 characters, as long as the fixed one in
  // shared().
  EXPECT_EQ(fresh->uuid.size(), 16u);
  EXPECT_NE(fresh->uuid, value->uuid);
  const auto& registry = *util::NetworkRegistry::get_instance();
  EXPECT_EQ(registry.nodes.count(fresh->uuid) + registry.nodes.count(value->uuid), 2u);
  EXPECT_EQ(value->name, "Shared");
  EXPECT_EQ(value->inputNames, (std::vector<std::string>{"send", "+"}));
}

TEST_F(MultiplayerBlocksTest, PlayerCountFiresOnceAfterStartingAndAfterEachPeerChange) {
  auto players = playerClass();
  auto count = block<PlayerCount>("logic.multiplayer.PlayerCount", players, Dynamic::record({{"levelOnly", true}}));
  place(players, 7, 0, 0);
  ASSERT_TRUE(count->levelOnly);
  frames(2);  // no session: it keeps trying and never fires
  EXPECT_TRUE(probe->log.empty());
  // One attempt per frame, so two frames leave two traces.
  EXPECT_EQ(traced("PlayerCount attempting initialize"), 2u);

  sessiontest::TestSession session;
  // Two peers in the level but three connected: counting the wrong list would give 4 instead of 3.
  session.mpc->levelPeers = {"p1", "p2"};
  session.links->p2pPeers = {"p1", "p2", "p3"};
  // The first frame with a session only sets the block up; the count follows in a later frame, and
  // only once although three more are run.
  frames(1);  // initializes
  EXPECT_TRUE(probe->log.empty());
  frames(3);
  EXPECT_EQ(probe->log, (Log{"0:3"}));  // the two in the level and this client
  session.mpc->levelPeers = {};
  // Connections outside the level do not count here.
  session.links->dispatchEvent(std::make_shared<events::RtcEvent>(events::RtcEvent::P2P_DISCONNECT, "p3"));
  // The level list is already empty, so a count fired by this disconnect would have added "0:1".
  frames(2);
  EXPECT_EQ(probe->log, (Log{"0:3"}));
  // Leaving the level does trigger a count: no level peers plus this client make 1.
  session.mpc->dispatchEvent(std::make_shared<events::RtcEvent>(events::RtcEvent::PEER_LEFT_LEVEL, "p1"));
  frames(2);
  EXPECT_EQ(probe->log, (Log{"0:3", "0:1"}));
}

TEST_F(MultiplayerBlocksTest, PlayerCountCountsConnectedPeersUnlessLevelOnly) {
  auto players = playerClass();
  // Without "levelOnly" in the record the connected peers are counted, plus this client: first 1 +
  // 1, then 2 + 1.
  block<PlayerCount>("logic.multiplayer.PlayerCount", players);
  place(players, 7, 0, 0);
  sessiontest::TestSession session;
  session.links->p2pPeers = {"p1"};
  frames(2);
  session.links->p2pPeers = {"p1", "p2"};
  // The peer list is changed before the event goes out, because the event only prompts the count
  // and the number is taken from the list.
  session.links->dispatchEvent(std::make_shared<events::RtcEvent>(events::RtcEvent::P2P_CONNECT, "p2"));
  frames(1);
  EXPECT_EQ(probe->log, (Log{"0:2", "0:3"}));
}

TEST_F(MultiplayerBlocksTest, PlayerCheckRoutesOwnPawnsLocalAndEverythingElseRemote) {
  auto players = playerClass();
  auto crates = makeClass(1, "Crate");
  crates->set_replicationPolicy(util::NetworkRegistry::POLICY_SHARED);
  auto check = block<PlayerCheck>("logic.multiplayer.PlayerCheck", players);
  auto mine = place(players, 1, 0, 0);
  mine->isMine = true;
  auto theirs = place(players, 2, 0, 0);
  theirs->peerId = "p1";
  auto crate = place(crates, 3, 0, 0);
  // Each entity sends its own id as the number, so the log shows which one left on which output.
  for (const auto& e : {mine, theirs, crate}) check->evaluate(e, 0, static_cast<double>(e->get_id()), std::nullopt, nullptr);
  // Output 0 is local and 1 remote. The crate has no peer id, yet it goes remote, since only pawns
  // marked as this client's count as local.
  EXPECT_EQ(probe->log, (Log{"0:1", "1:2", "1:3"}));

  check->validate();
  EXPECT_EQ(check->errorMessage, std::nullopt);
  auto elsewhere = block<PlayerCheck>("logic.multiplayer.PlayerCheck", crates);
  elsewhere->validate();
  // The same block in a class that is not a pawn class gets the message, while in `players` it has
  // none.
  EXPECT_EQ(elsewhere->errorMessage, "This block only works with multiplayer: Player objects");
}

}  // namespace
