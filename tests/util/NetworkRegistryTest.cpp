// The replication registry: block records and their indices, sending and applying shared values, the full
// syncs, entities leaving; pointer and click records.
#include "util/NetworkRegistry.hpp"

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

#include "support/TestSession.hpp"

#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "logic/multiplayer/SharedValue.hpp"
#include "logic/triggers/MouseClick.hpp"
#include "logic/triggers/TriggerLevel.hpp"
#include "platform/system/Trace.hpp"
#include "server/MultiplayerController.hpp"
#include "server/PeerMsg.hpp"
#include "support/EntitySupport.hpp"
#include "util/NetMouseInfo.hpp"

namespace {

using logic::multiplayer::SharedValue;
using server::PeerMsg;
using server::PeerMsgSharedVal;
using util::NetworkRegistry;

// Keeps just the index of each record, so that comparisons are not disturbed by its values or its
// block pointer.
std::map<std::string, std::int32_t> indicesOf(const NetworkRegistry& registry) {
  std::map<std::string, std::int32_t> out;
  for (const auto& [uuid, record] : registry.nodes) out[uuid] = record.index;
  return out;
}

// A shared value message names its block by index, not by uuid, so clients must agree on the
// indices. Sorting the uuids gives that: each of the three orders ends with a at 0, b at 1 and c
// at 2.
TEST(NetworkRegistryTest, BlocksGetTheSameIndicesWhateverOrderTheyRegisterIn) {
  const std::vector<std::vector<std::string>> orders = {{"c", "a", "b"}, {"b", "c", "a"}, {"a", "b", "c"}};
  for (const auto& order : orders) {
    NetworkRegistry registry;
    for (const auto& uuid : order) registry.registerNode(uuid, nullptr);
    EXPECT_EQ(registry.uuids, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(indicesOf(registry), (std::map<std::string, std::int32_t>{{"a", 0}, {"b", 1}, {"c", 2}}));
  }
  // Registered twice, a uuid is listed twice and its fresh record takes the later place: the uuids after it
  // move up by one.
  NetworkRegistry twice;
  for (const char* uuid : {"b", "a", "c"}) twice.registerNode(uuid, nullptr);
  // Gives the first record of b a value, so that the empty values and the cleared active flag
  // below prove that the second registration replaced the record.
  twice.updateNodeValue(5, "b", 9);
  twice.registerNode("b", nullptr);
  EXPECT_EQ(twice.uuids, (std::vector<std::string>{"a", "b", "b", "c"}));
  EXPECT_EQ(indicesOf(twice), (std::map<std::string, std::int32_t>{{"a", 0}, {"b", 2}, {"c", 3}}));
  EXPECT_FALSE(twice.nodes.at("b").active);
  EXPECT_TRUE(twice.nodes.at("b").values.empty());
}

TEST(NetworkRegistryTest, UnknownBlocksAreRefusedWithTheirUuid) {
  NetworkRegistry registry;
  platform::system::TraceCapture trace;
  EXPECT_EQ(registry.idForNode("zz"), -1);
  EXPECT_EQ(registry.getNodeValue("zz", 1), std::nullopt);
  registry.updateNodeValue(1, "zz", 3);
  registry.sendNodeValue(1, "zz", 3, true);
  // Neither the update nor the send may create a record for an unknown uuid.
  EXPECT_TRUE(registry.nodes.empty());
  // One line for each of the four calls above.
  EXPECT_EQ(trace.messages().size(), 4u);
  for (const char* text : {"ERROR: no node found for uuid:zz", "ERROR - attempted to update unregistered node!:zz",
                           "ERROR - attempted to send unregistered node!:zz"})
    EXPECT_TRUE(trace.contains(text)) << text;
  registry.registerNode("zz", nullptr);
  // The block is known now but holds no value for entity 1: still no result, with a trace text of
  // its own.
  EXPECT_EQ(registry.getNodeValue("zz", 1), std::nullopt);
  EXPECT_TRUE(trace.contains("No value found for eid:1 in node:zz"));
  registry.updateNodeValue(1, "zz", 3);
  EXPECT_EQ(registry.getNodeValue("zz", 1), 3);
}

// Classes and entities of a session: a shared crate, this client's pawn, a pawn of peer "p1", and Shared
// blocks on the crate's and the players' classes.
class NetworkRegistryValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    crateClass = core::EntityClass::create(1);
    crateClass->set_replicationPolicy(NetworkRegistry::POLICY_SHARED);
    playerClass = core::EntityClass::create(2);
    playerClass->set_replicationPolicy(NetworkRegistry::POLICY_PAWN);
    crate = add(crateClass, 10);
    registry.setShared(crate);
    // Entities are registered before their owner is set. The syncs look at isMine and peerId when
    // they run, so a later change of owner counts as well.
    mine = add(playerClass, 20);
    mine->isMine = true;
    theirs = add(playerClass, 30);
    theirs->peerId = "p1";
    for (const auto& pawn : {mine, theirs}) registry.setPawn(pawn);
    // Made first, yet this block gets index 1, because "a-health" sorts before "b-score".
    score = block(crateClass, "b-score");
    health = block(playerClass, "a-health");
  }
  // The registry is a singleton and outlives the fixture, so its entities must be taken out again.
  // For one that a test has already unregistered the call does nothing.
  void TearDown() override {
    for (const auto& e : {crate, mine, theirs}) registry.unregisterEntity(e);
  }
  std::shared_ptr<core::Entity> add(const std::shared_ptr<core::EntityClass>& cls, std::int32_t id) {
    auto e = testsupport::entityOf(cls, id);
    registry.registerEntity(e);
    return e;
  }
  // Creating the block is enough to register it under the uuid given in the record; SetUp makes no
  // registerNode call. The cast gives null if the created node is not a SharedValue.
  static std::shared_ptr<SharedValue> block(const std::shared_ptr<core::EntityClass>& cls, const char* uuid) {
    return std::dynamic_pointer_cast<SharedValue>(
        logic::Node::create("logic.multiplayer.SharedValue", cls, platform::Dynamic::record({{"uuid", uuid}})));
  }
  // The answer -999 stands for no entry, so tests must not use it as a real value. An unknown uuid
  // throws from at().
  std::int32_t valueOf(const std::string& uuid, std::int32_t id) {
    const auto& values = registry.nodes.at(uuid).values;
    auto it = values.find(id);
    return it == values.end() ? -999 : it->second;
  }

  NetworkRegistry& registry = *NetworkRegistry::get_instance();
  std::shared_ptr<core::EntityClass> crateClass, playerClass;
  std::shared_ptr<core::Entity> crate, mine, theirs;
  // These pointers are what keeps the blocks alive. The registry does not own them, so resetting
  // one destroys its block.
  std::shared_ptr<SharedValue> score, health;
};

TEST_F(NetworkRegistryValuesTest, SharedValuesGoToOnePeerReliablyOrToAllUnreliably) {
  sessiontest::TestSession session;
  // With false the value is stored and the record becomes active, but no message goes out.
  registry.sendNodeValue(10, "b-score", 7, false);  // stored only
  EXPECT_TRUE(session.sent().empty());
  EXPECT_TRUE(registry.nodes.at("b-score").active);
  // Naming a peer makes the message reliable; without a name it goes to everyone and is
  // unreliable.
  registry.sendNodeValue(10, "b-score", 8, true, std::string("p1"));
  registry.sendNodeValue(20, "a-health", -3, true);
  const auto sent = session.sent(PeerMsg::SHARED_VAL);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].peer, "p1");
  EXPECT_TRUE(sent[0].reliable);
  EXPECT_EQ(sent[1].peer, std::nullopt);
  EXPECT_FALSE(sent[1].reliable);
  const auto first = session.payloadAs<PeerMsgSharedVal>(sent[0]);
  const auto second = session.payloadAs<PeerMsgSharedVal>(sent[1]);
  ASSERT_TRUE(first && second);
  // The middle figure is the place in the sorted uuid list: 1 for b-score and 0 for a-health.
  EXPECT_EQ(std::tie(first->entity, first->index, first->value), std::make_tuple(10, 1, 8));
  EXPECT_EQ(std::tie(second->entity, second->index, second->value), std::make_tuple(20, 0, -3));
  EXPECT_EQ(valueOf("b-score", 10), 8);

  // Not connected: stored, and the controller refuses to send.
  session.mpc->fsm.send(server::MPStateEvents::DISCONNECT);
  // Cleared after the disconnect, so that anything sent during the change of state does not count
  // against the call below.
  session.clearSent();
  platform::system::TraceCapture trace;
  registry.sendNodeValue(10, "b-score", 9, true);
  // The new value 9 replaces 8 although nothing could be sent: storing does not depend on the
  // connection.
  EXPECT_EQ(valueOf("b-score", 10), 9);
  EXPECT_TRUE(session.sent().empty());
  EXPECT_TRUE(trace.contains("Warning: cannot send mpc message while disconnected"));
}

TEST_F(NetworkRegistryValuesTest, FullSyncsSendWhatThisClientSettles) {
  sessiontest::TestSession session;
  registry.updateNodeValue(10, "b-score", 1);  // shared crate
  registry.updateNodeValue(20, "a-health", 2);  // own pawn
  registry.updateNodeValue(30, "a-health", 3);  // another's pawn: never sent from here
  // The registry stores a value for an id without checking that such an entity exists. Only the
  // sync finds out, and it traces an error instead of sending.
  registry.updateNodeValue(99, "a-health", 4);  // gone
  NetworkRegistry::get_instance()->registerNode("c-idle", nullptr);  // no values: inactive
  // Returns entity, value and addressee of the shared values sent so far and then empties the
  // list, so each call sees only what came after the one before.
  const auto sentValues = [&] {
    std::vector<std::tuple<std::int32_t, std::int32_t, std::optional<std::string>>> out;
    for (const auto& s : session.sent(PeerMsg::SHARED_VAL)) {
      const auto p = session.payloadAs<PeerMsgSharedVal>(s);
      out.emplace_back(p->entity, p->value, s.peer);
    }
    session.clearSent();
    return out;
  };
  platform::system::TraceCapture trace;
  registry.syncAllNodes(std::string("p2"));
  using Row = std::tuple<std::int32_t, std::int32_t, std::optional<std::string>>;
  // Records are walked in uuid order, so the pawn's value from a-health comes before the crate's
  // from b-score. Entity 30 belongs to p1 and is left out.
  EXPECT_EQ(sentValues(), (std::vector<Row>{{20, 2, "p2"}, {10, 1, "p2"}}));
  EXPECT_TRUE(trace.contains("ERROR - cannot find registered entity for SharedValue update:99"));
  registry.syncMyNodes();
  // This sync covers own pawns only: the shared crate is missing, and the message goes to all
  // peers rather than one.
  EXPECT_EQ(sentValues(), (std::vector<Row>{{20, 2, std::nullopt}}));
  // With the pawn handed to another peer nothing is left for this client to send.
  mine->isMine = false;
  mine->peerId = "p3";
  registry.syncMyNodes();
  EXPECT_TRUE(sentValues().empty());
}

TEST_F(NetworkRegistryValuesTest, ReceivedValuesReachOnlyWhatTheSenderMayWrite) {
  // The mode decides where a received value ends up in the block: during play in the entity's
  // state, otherwise in the start value.
  RunState::mode = RunState::PLAY_MODE;
  const std::int32_t scoreIdx = registry.idForNode("b-score");
  const std::int32_t healthIdx = registry.idForNode("a-health");
  // Run-time entities have negative ids, and each client numbers its own. A message about one is
  // usable only with a mapping to the local id.
  const auto spawned = add(crateClass, -5);  // this client's own run-time crate
  // Here mapped is the local id for the sender's run-time id, and traced is the text expected when
  // the value is refused. Rows that store something leave traced null, as it is not read for them.
  struct Case {
    const char* what;
    PeerMsgSharedVal payload;
    std::optional<std::int32_t> mapped;
    std::optional<std::string> peer;
    std::int32_t storedUnder;  // 0: nothing stored
    const char* traced;
  };
  // The shared crate takes values from any sender, while a pawn takes them only from the peer
  // whose id it carries. So 6 from p1 reaches entity 30 and 7 from p2 does not. The mapped row is
  // stored under -5, the local id, not under -40.
  const Case cases[] = {
      {"a shared crate, from anyone", {10, scoreIdx, 4}, std::nullopt, "p2", 10, nullptr},
      {"a mapped run-time crate", {-40, scoreIdx, 5}, -5, "p1", -5, nullptr},
      {"the owner's pawn", {30, healthIdx, 6}, std::nullopt, "p1", 30, nullptr},
      {"a pawn of someone else", {30, healthIdx, 7}, std::nullopt, "p2", 0, "does not own"},
      {"this client's own pawn", {20, healthIdx, 8}, std::nullopt, "p1", 0, "does not own"},
      // A sender's run-time id without a mapping names none of ours, even one with the same number.
      {"an unmapped run-time id", {-5, scoreIdx, 9}, std::nullopt, "p1", 0,
       "ERROR - cannot find entity to map to transient ID -5"},
      {"an unknown entity", {77, scoreIdx, 1}, std::nullopt, "p1", 0,
       "ERROR - entity not found in shared value update for id:77"},
      {"an index beyond the list", {10, 9, 1}, std::nullopt, "p1", 0, "ERROR - nodeInfo not found for uuid:null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the records, so that a value stored by an earlier row cannot hide a refusal.
    registry.deactivateNodes();
    platform::system::TraceCapture trace;
    registry.handleSharedValueUpdate(c.payload, c.mapped, c.peer);
    // Index 9 also ends up with "b-score" here, which does not matter: that row stores nothing, so
    // the name is not used.
    const auto& uuid = c.payload.index == healthIdx ? "a-health" : "b-score";
    if (c.storedUnder) {
      EXPECT_EQ(valueOf(uuid, c.storedUnder), c.payload.value);
      // In play the block takes it as news from the network: its entity's entry follows, not sent on.
      const auto& block = c.payload.index == healthIdx ? health : score;
      const auto entity = registry.entityById(c.storedUnder);
      ASSERT_TRUE(block->states.contains(entity));
      EXPECT_EQ(block->states.at(entity), c.payload.value);
    } else {
      // Both records are checked, so a refused value cannot slip into the wrong block either.
      EXPECT_TRUE(registry.nodes.at("a-health").values.empty());
      EXPECT_TRUE(registry.nodes.at("b-score").values.empty());
      EXPECT_TRUE(trace.contains(c.traced)) << c.traced;
    }
  }
  // The mapped row put 5 into the state of this same crate, so an entry may well exist. What must
  // not be there is the 9 from the unmapped row.
  EXPECT_FALSE(score->states.contains(spawned) && score->states.at(spawned) == 9);
  // TearDown knows only the three entities of the fixture, so this one has to be taken out here.
  registry.unregisterEntity(spawned);
}

TEST_F(NetworkRegistryValuesTest, OutsidePlayAReceivedValueBecomesTheStartValue) {
  RunState::mode = RunState::BUILD_MODE;
  registry.handleSharedValueUpdate(PeerMsgSharedVal(10, registry.idForNode("b-score"), 12), std::nullopt);
  EXPECT_EQ(score->get_startVal(), 12);
  EXPECT_TRUE(score->states.empty());
  // The registry's own record takes the value in either mode; only the block's side differs.
  EXPECT_EQ(valueOf("b-score", 10), 12);
}

TEST_F(NetworkRegistryValuesTest, AGoneBlockKeepsItsRecordAndPlaceButIsNoLongerNamed) {
  RunState::mode = RunState::PLAY_MODE;
  const std::int32_t index = registry.idForNode("b-score");
  // Drops the owning pointer, which destroys the block while the registry still has its record.
  score.reset();
  ASSERT_EQ(registry.nodes.count("b-score"), 1u);
  EXPECT_EQ(registry.nodes.at("b-score").node, nullptr);
  registry.handleSharedValueUpdate(PeerMsgSharedVal(10, index, 3), std::nullopt);
  EXPECT_EQ(valueOf("b-score", 10), 3);
  // The place must stay taken. If the uuid left the sorted list, the blocks after it would move
  // down and no longer match the indices other clients use.
  EXPECT_EQ(registry.idForNode("b-score"), index);
}

TEST_F(NetworkRegistryValuesTest, AnEntityLeavingTakesItsValuesAndItsListPlaces) {
  registry.updateNodeValue(20, "a-health", 2);
  registry.updateNodeValue(30, "a-health", 3);
  // The pawn now has a value in both records, so its leaving must remove two entries and spare the
  // 3 of entity 30.
  registry.updateNodeValue(20, "b-score", 4);
  platform::system::TraceCapture trace;
  registry.unregisterEntity(mine);
  EXPECT_FALSE(registry.isRegistered(20));
  EXPECT_EQ(registry.nodes.at("a-health").values, (std::map<std::int32_t, std::int32_t>{{30, 3}}));
  EXPECT_TRUE(registry.nodes.at("b-score").values.empty());
  EXPECT_EQ(trace.messages().size(), 2u);  // one line per removed value
  ASSERT_EQ(registry.pawnEntities.size(), 1u);
  // The list holds weak pointers. Its size of one shows that the leaving pawn's place was removed,
  // not merely left expired.
  EXPECT_EQ(registry.pawnEntities[0].lock(), theirs);
  // Not registered (any more): nothing happens.
  registry.unregisterEntity(mine);
  EXPECT_EQ(trace.messages().size(), 2u);
  // Re-registered under an id another entity took since: the newcomer keeps it.
  auto newcomer = add(playerClass, 30);
  // Here the entity itself must be compared and not just its id: going by 30 alone would throw out
  // the newcomer.
  registry.unregisterEntity(theirs);
  EXPECT_EQ(registry.entityById(30), newcomer);
  registry.unregisterEntity(newcomer);
  // Leaving a level empties every record.
  registry.updateNodeValue(10, "b-score", 1);
  // The records stay, along with their places; only their values and active flags are cleared.
  registry.deactivateNodes();
  for (const auto& [uuid, record] : registry.nodes) {
    EXPECT_FALSE(record.active) << uuid;
    EXPECT_TRUE(record.values.empty()) << uuid;
  }
}

class NetworkRegistryBodyTest : public trigger_level::TriggerLevel {};

// A registered body reports its sleeps to the session; one that leaves stops.
TEST_F(NetworkRegistryBodyTest, ABodyReportsWhileItsEntityIsRegistered) {
  auto crate = place(makeClass(1, "Crate", true), 4, 0, 0);
  auto& physics = dynamic_cast<core::NapePhysics&>(*crate->physics);
  auto& registry = *NetworkRegistry::get_instance();
  // Placing the crate may already have set a listener. Removing it first makes sure that the one
  // found below comes from registerEntity.
  physics.unregisterCallbacks();
  registry.registerEntity(crate);
  EXPECT_NE(physics.sleepListener, nullptr);
  registry.unregisterEntity(crate);
  EXPECT_EQ(physics.sleepListener, nullptr);
}

TEST(NetworkRegistryTest, APeersPointerEasesHalfWayPerReadAndSettlesWithinAPixel) {
  auto& registry = *util::NetworkRegistry::get_instance();
  EXPECT_EQ(registry.getNetMouseIn("nobody"), nullptr);
  EXPECT_FALSE(registry.isPeerNetMouseInDirty("nobody"));
  EXPECT_FALSE(registry.isNetMouseInDirty());

  registry.setNetMouseIn("p", 0, 10, 3, 4);
  registry.getNetMouseIn("p");  // a first report starts where it is: settled at once
  EXPECT_FALSE(registry.isNetMouseInDirty());
  // The second report only sets a new target. The pointer stays at 0, 10 until it is read, which
  // is why it is dirty now.
  registry.setNetMouseIn("p", 8, 6, 5, 6);
  EXPECT_TRUE(registry.isPeerNetMouseInDirty("p"));
  // x: 4, 6, 7, 7.5; y: 8, 7, 6.5, 6.25. Settled when both gaps are strictly under one.
  const double xs[] = {4, 6, 7, 7.5};
  const bool dirty[] = {true, true, true, false};
  for (int i = 0; i < 4; ++i) {
    // Reading is what moves the pointer, so an extra call would change the result. After the third
    // read x is 7, a gap of exactly 1, and the pointer stays dirty although the gap in y is only
    // 0.5.
    auto info = registry.getNetMouseIn("p");
    EXPECT_EQ(info->x, xs[i]);
    EXPECT_EQ(info->dirty, dirty[i]) << i;
  }
  auto info = registry.getNetMouseIn("p");
  // The second pair of coordinates is taken as reported, without easing: moving by halves from 3
  // would still fall short of 5.
  EXPECT_EQ(info->sx, 5);
  EXPECT_EQ(info->sy, 6);
}

TEST(NetworkRegistryTest, APeersClickReplacesItsUnconsumedOneAndIsCountedOnce) {
  auto& registry = *util::NetworkRegistry::get_instance();
  registry.setNetClickIn("a", 1, false, 7);
  registry.setNetClickIn("a", 0, true, 0);
  registry.setNetClickIn("b", 2, false, 9);
  // Two peers have a click waiting, though three were set. The counter is static, so the exact
  // figure needs it to start at zero.
  EXPECT_EQ(logic::triggers::MouseClick::netClickEvents, 2);
  ASSERT_EQ(registry.netMouseClicks.count("a"), 1u);
  const auto& a = registry.netMouseClicks.at("a");
  // The whole record is replaced: neither event 1 nor entity 7 of the first click survives.
  EXPECT_EQ(a.event, 0);
  EXPECT_TRUE(a.global);
  EXPECT_EQ(a.entityId, 0);
}

// A session hands a peer's click to the registry only when that peer plays a pawn here.
TEST(NetworkRegistryTest, OnlyPeersWithAPawnHereHaveTheirClicksRecorded) {
  auto& registry = *util::NetworkRegistry::get_instance();
  auto cls = core::EntityClass::create(7);
  cls->set_replicationPolicy(util::NetworkRegistry::POLICY_PAWN);
  auto pawn = testsupport::entityOf(cls, 12);
  // This id is what ties the sender of a click to a pawn.
  pawn->peerId = "peer-1";
  registry.registerEntity(pawn);
  registry.setPawn(pawn);

  sessiontest::TestSession session;
  platform::system::TraceCapture trace;
  using server::PeerMsg;
  session.mpc->recieve(session.envelope(PeerMsg::MOUSE_CLICK, std::make_shared<server::PeerMsgMouseClick>(1, true)),
                       "stranger");
  EXPECT_TRUE(registry.netMouseClicks.empty());
  EXPECT_TRUE(trace.contains("ERROR! got mouse click from pawn with no mapping from:stranger"));
  // Peer-1 calls the clicked entity 40, while here it is 12. The recorded click must carry the
  // local id, as the check below shows.
  session.mpc->netIdMap["peer-1"][40] = 12;
  session.mpc->recieve(
      session.envelope(PeerMsg::MOUSE_CLICK, std::make_shared<server::PeerMsgMouseClick>(1, false, 40)), "peer-1");
  ASSERT_EQ(registry.netMouseClicks.count("peer-1"), 1u);
  EXPECT_EQ(registry.netMouseClicks.at("peer-1").entityId, 12);
  // The registry is shared between tests, so the pawn must not stay behind in it.
  registry.unregisterEntity(pawn);
}

}  // namespace
