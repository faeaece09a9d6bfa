// Received entity states and the rest of the controller's receive side, on a level with real bodies: which
// states are taken in, which row reaches which entity, what a row may change, and the pointer and clicks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "logic/triggers/TriggerLevel.hpp"
#include "platform/system/Clock.hpp"
#include "server/MultiplayerController.hpp"
#include "support/TestSession.hpp"
#include "util/NetMouseInfo.hpp"
#include "util/NetworkDebugDraw.hpp"
#include "util/NetworkRegistry.hpp"

namespace state_replication {

using server::PeerMsg;
using server::PeerMsgState;

struct Row {
  std::int32_t id;
  std::int32_t x;
  std::int32_t y;
  double av = 0;
  std::int32_t r = 0;
};

class StateReplicationTest : public trigger_level::TriggerLevel {
 protected:
  void SetUp() override {
    TriggerLevel::SetUp();
    session.emplace();
    mpc = session->mpc;
    mpc->followedHost = "host";
    crate = makeClass(1, "Crate", true);
    crate->set_replicationPolicy(util::NetworkRegistry::POLICY_SHARED);
    player = makeClass(2, "Player", true);
    player->set_replicationPolicy(util::NetworkRegistry::POLICY_PAWN);
  }
  void TearDown() override {
    session.reset();
    TriggerLevel::TearDown();
  }

  // A registered entity with a body at (x, y).
  std::shared_ptr<core::Entity> networked(const std::shared_ptr<core::EntityClass>& cls, std::int32_t id, double x,
                                          double y) {
    auto e = place(cls, id, 0, 0);
    bodyOf(e)->set_position({x, y});
    registry().registerEntity(e);
    return e;
  }
  static util::NetworkRegistry& registry() { return *util::NetworkRegistry::get_instance(); }

  static std::shared_ptr<PeerMsgState> state(std::int32_t f, const std::vector<Row>& rows) {
    auto s = std::make_shared<PeerMsgState>();
    s->f = f;
    for (const auto& row : rows) {
      s->eid.push_back(row.id);
      s->x.push_back(row.x);
      s->y.push_back(row.y);
      s->av.push_back(row.av);
      s->r.push_back(row.r);
    }
    return s;
  }
  // Through the wire, as the peer links hand it on.
  void deliver(const std::string& peer, const std::shared_ptr<server::PeerMsgPayload>& payload,
               std::int32_t type = PeerMsg::ENTITY_STATE) {
    mpc->recieve(session->envelope(type, payload), peer);
  }
  static platform::physics::Vec2 pos(const std::shared_ptr<core::Entity>& e) { return bodyOf(e)->get_position(); }

  std::optional<sessiontest::TestSession> session;
  std::shared_ptr<server::MultiplayerController> mpc;
  std::shared_ptr<core::EntityClass> crate;
  std::shared_ptr<core::EntityClass> player;
};

// States every 2 frames all apply; after a 10-frame pause the next is skipped and the one 2 frames later applied;
// after 40 frames, applied at once. A state older than the last applied one is dropped; an equal one is not.
TEST_F(StateReplicationTest, FrameGapsAndStaleStates) {
  auto box = networked(crate, 5, 0, 0);
  const struct {
    int advance;
    std::int32_t f;
    bool applied;
  } steps[] = {
      {0, 20, true},    // a first state: its gap is the frame counter itself, 100
      {2, 22, true},    {2, 21, false},  // older than the last applied
      {2, 22, true},                     // equal, and 4 frames since the last taken
      {10, 23, false},                   // after a pause: only restarts the clock
      {2, 23, true},    {40, 24, true},  {30, 25, true},
      {5, 26, false},   {4, 27, true},
  };
  game::World::frame = 100;
  std::int32_t x = 0;
  double expected = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE("f " + std::to_string(step.f));
    game::World::frame += step.advance;
    x += 10;
    deliver("host", state(step.f, {{5, x, 7}}));
    if (step.applied) expected = x;
    EXPECT_EQ(pos(box).x, expected);
  }
  EXPECT_EQ(mpc->lastPeerFrame.at("host"), 27);
}

TEST_F(StateReplicationTest, APeersFirstStateWithinTheSkipWindowOnlyStartsItsClock) {
  auto box = networked(crate, 5, 0, 0);
  game::World::frame = 12;
  deliver("host", state(1, {{5, 40, 40}}));
  EXPECT_EQ(pos(box).x, 0);
  EXPECT_FALSE(mpc->lastPeerFrame.contains("host"));
  EXPECT_EQ(mpc->lastPeerTime.at("host"), 12);
}

// How a row's id finds its entity, and what a row cannot find leaves alone.
TEST_F(StateReplicationTest, RowsFindTheirEntities) {
  auto first = networked(crate, 5, 0, 0);  // the first entity of the class: never a stand-in for a missing id
  auto spawned = networked(crate, -31, 0, 0);
  const struct {
    const char* name;
    std::optional<std::int32_t> mappedFrom;  // the host's id for `spawned`
    std::int32_t rowId;
    const char* traced;
    bool spawnedMoves;
  } cases[] = {
      {"id 0 is looked up as it is", std::nullopt, 0, "ERROR: got state for unknown entity:0", false},
      {"a run-time id from a peer without a map", std::nullopt, -8, "ERROR: got state from unmapped peer:host", false},
      {"a run-time id the map lacks", -7, -8, "ERROR: got state for unknown entity:-8", false},
      {"a run-time id through the map", -8, -8, nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mpc->netIdMap.clear();
    if (c.mappedFrom) mpc->netIdMap["host"][*c.mappedFrom] = -31;
    bodyOf(spawned)->set_position({0, 0});
    trace.clear();
    game::World::frame += 2;
    deliver("host", state(game::World::frame, {{c.rowId, 60, 70}}));
    if (c.traced) {
      EXPECT_EQ(traced(c.traced), 1u);
    }
    EXPECT_EQ(pos(spawned).x, c.spawnedMoves ? 60 : 0);
    EXPECT_EQ(pos(first).x, 0);
  }
}

// The ghost shows the received position, offset 16 up and left; an entity without a body only gets its ghost.
TEST_F(StateReplicationTest, GhostsAndEntitiesWithoutBodies) {
  auto box = networked(crate, 5, 0, 0);
  auto sign = networked(crate, 6, 0, 0);
  sign->physics = nullptr;
  game::World::frame = 100;
  deliver("host", state(1, {{5, 50, 60, 0, 30}, {6, 80, 90, 0, 45}}));
  ASSERT_TRUE(box->netSprite && sign->netSprite);
  EXPECT_EQ(box->netSprite->get_parent(), util::NetworkDebugDraw::get_instance());
  EXPECT_DOUBLE_EQ(box->netSprite->get_alpha(), 0.5);
  EXPECT_EQ(box->netSprite->get_x(), 34);
  EXPECT_EQ(box->netSprite->get_y(), 44);
  EXPECT_EQ(sign->netSprite->get_x(), 64);
  EXPECT_EQ(pos(box).x, 50);
  EXPECT_DOUBLE_EQ(box->get_rot(), 30);
  EXPECT_DOUBLE_EQ(sign->get_rot(), 0);
  // Made once, then only moved.
  const auto ghost = box->netSprite;
  game::World::frame += 2;
  deliver("host", state(2, {{5, 20, 20}}));
  EXPECT_EQ(box->netSprite, ghost);
  EXPECT_EQ(ghost->get_x(), 4);
}

// An attached body is not moved, but takes the spin and the rotation; a body already in place takes nothing more.
TEST_F(StateReplicationTest, AttachedEntitiesAndBodiesAlreadyInPlace) {
  auto base = networked(crate, 5, 0, 0);
  auto rider = networked(crate, 6, 10, 10);
  auto still = networked(crate, 7, 30, 30);
  rider->attachedTo = base;
  game::World::frame = 100;
  deliver("host", state(1, {{6, 99, 99, 2.5, 90}, {7, 30, 30, 4.0, 0}}));
  EXPECT_EQ(pos(rider).x, 10);
  EXPECT_EQ(pos(rider).y, 10);
  EXPECT_DOUBLE_EQ(bodyOf(rider)->get_angularVel(), 2.5);
  EXPECT_DOUBLE_EQ(rider->get_rot(), 90);
  EXPECT_DOUBLE_EQ(bodyOf(still)->get_angularVel(), 0);
}

// Malformed states: columns shorter than the ids read as 0; a spin that is no number never reaches a body.
TEST_F(StateReplicationTest, ShortColumnsAndNonFiniteSpins) {
  auto a = networked(crate, 5, 9, 9);
  auto b = networked(crate, 6, 9, 9);
  auto c = networked(crate, 7, 9, 9);
  auto short_ = std::make_shared<PeerMsgState>();
  short_->f = 1;
  short_->eid = {5, 6};
  short_->x = {30};
  short_->r = {0, 0, 0, 0};  // a longer column is read only as far as the ids go
  game::World::frame = 100;
  deliver("host", short_);
  EXPECT_EQ(pos(a).x, 30);
  EXPECT_EQ(pos(a).y, 0);
  EXPECT_EQ(pos(b).x, 0);
  EXPECT_EQ(pos(b).y, 0);

  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    trace.clear();
    game::World::frame += 2;
    deliver("host", state(game::World::frame, {{7, 70, 70, bad}, {5, 50, 50, 1.0}}));
    EXPECT_EQ(traced("ERROR - skipping a state row with a non-finite spin for entity:7"), 1u);
    EXPECT_EQ(pos(c).x, 9);
    EXPECT_TRUE(std::isfinite(bodyOf(c)->get_angularVel()));
    EXPECT_EQ(pos(a).x, 50);  // the rest of the state still applies
  }
}

// A peer changes only what it owns: shared entities come from the followed host, never while this client is
// host; a pawn row reaches only the sender's own pawn copy; this client's own pawns never move by a row.
TEST_F(StateReplicationTest, RowsChangeOnlyWhatTheSenderOwns) {
  auto box = networked(crate, 5, 0, 0);
  auto mine = networked(player, 2, 0, 0);  // the level's pawn placement: this client's own pawn
  mine->isMine = true;
  auto copyOfA = networked(player, -40, 0, 0);
  copyOfA->peerId = "peer-a";
  auto copyOfB = networked(player, -41, 0, 0);
  copyOfB->peerId = "peer-b";
  auto myShot = networked(player, -42, 0, 0);  // a pawn this client spawned while running
  myShot->isMine = true;
  myShot->peerId = "host";  // even under the sender's name, it stays this client's
  const struct {
    const char* name;
    const char* sender;
    bool host;
    std::int32_t rowId;
    std::shared_ptr<core::Entity> target;
    bool applied;
  } cases[] = {
      {"shared row from the followed host", "host", false, 5, box, true},
      {"shared row from a peer not followed", "peer-a", false, 5, box, false},
      {"shared row while this client is host", "host", true, 5, box, false},
      {"pawn row to the sender's own copy", "peer-a", false, 2, copyOfA, true},
      {"pawn row mapped to another peer's copy", "peer-b", false, 2, copyOfA, false},
      {"run-time id of another peer's pawn", "peer-b", false, -9, copyOfA, false},
      {"run-time id of this client's own pawn", "host", false, -9, myShot, false},
      {"pawn row mapped to this client's own pawn", "peer-a", false, 2, mine, false},
  };
  game::World::frame = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    session->setHost(c.host);
    ASSERT_EQ(mpc->isHost(), c.host);
    mpc->netIdMap.clear();
    mpc->lastPeerTime.clear();
    mpc->lastPeerFrame.clear();
    // Each sender's map sends the row's id to the target.
    mpc->netIdMap[c.sender][c.rowId < 0 ? c.rowId : 2] = c.target->get_id();
    for (const auto& e : {box, mine, copyOfA, copyOfB, myShot}) bodyOf(e)->set_position({0, 0});
    trace.clear();
    deliver(c.sender, state(1, {{c.rowId, 25, 35}}));
    EXPECT_EQ(pos(c.target).x, c.applied ? 25 : 0);
    EXPECT_EQ(traced("state rows from"), c.applied ? 0u : 1u);
    for (const auto& other : {box, mine, copyOfA, copyOfB, myShot})
      if (other != c.target) {
        EXPECT_EQ(pos(other).x, 0);
      }
  }
  // A pawn row's ghost is the level placement's, shown before the row moves on to the sender's copy.
  EXPECT_TRUE(mine->netSprite);
  EXPECT_FALSE(copyOfA->netSprite);
}

TEST_F(StateReplicationTest, PointerMovesInFrameOrderAndClicksThroughTheSendersMap) {
  auto& reg = registry();
  const struct {
    const char* peer;
    std::int32_t f;
    std::int32_t x;
    std::int32_t shownTarget;  // the peer's pointer target afterwards
  } moves[] = {{"a", 5, 10, 10}, {"a", 5, 20, 20}, {"a", 4, 30, 20}, {"b", 1, 40, 40}, {"a", 9, 50, 50}};
  for (const auto& m : moves) {
    SCOPED_TRACE(std::string(m.peer) + " f " + std::to_string(m.f));
    auto move = std::make_shared<server::PeerMsgMouseMove>(m.x, 1, 2, 3);
    move->f = m.f;
    deliver(m.peer, move, PeerMsg::MOUSE_MOVE);
    ASSERT_TRUE(reg.netMouseIn.contains(m.peer));
    EXPECT_EQ(reg.netMouseIn.at(m.peer)->targetX, m.shownTarget);
  }

  mpc->netIdMap["a"] = {{-6, -60}, {7, 70}};
  const struct {
    std::int32_t sentId;
    std::int32_t localId;
  } clicks[] = {{0, 0}, {-6, -60}, {7, 70}, {-99, 0}};
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.sentId);
    deliver("a", std::make_shared<server::PeerMsgMouseClick>(2, false, c.sentId), PeerMsg::MOUSE_CLICK);
    ASSERT_TRUE(reg.netMouseClicks.contains("a"));
    EXPECT_EQ(reg.netMouseClicks.at("a").entityId, c.localId);
    EXPECT_EQ(reg.netMouseClicks.at("a").event, 2);
  }
}

// A shared value reaches the registry through the sender's map, with the sender named, so that a value for a
// pawn copy is taken only from that pawn's owner.
TEST_F(StateReplicationTest, SharedValuesThroughTheSendersMap) {
  auto& reg = registry();
  reg.registerNode("score", nullptr);
  auto box = networked(crate, 5, 0, 0);
  auto copyOfA = networked(player, -40, 0, 0);
  copyOfA->peerId = "peer-a";
  mpc->netIdMap["peer-a"][-6] = -40;
  mpc->netIdMap["peer-b"][-6] = -40;
  const struct {
    const char* sender;
    std::int32_t entity;
    std::optional<std::int32_t> storedUnder;
    const char* traced;
  } cases[] = {
      {"stranger", 5, std::nullopt, "ERROR - no id mapping for for shared value update"},
      {"peer-a", -6, -40, nullptr},
      {"peer-b", -6, std::nullopt, "does not own"},
      {"peer-b", 5, 5, nullptr},  // not in the map: the sender's own id
  };
  std::int32_t value = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sender) + " " + std::to_string(c.entity));
    reg.nodes.at("score").values.clear();
    trace.clear();
    deliver(c.sender, std::make_shared<server::PeerMsgSharedVal>(c.entity, reg.idForNode("score"), ++value),
            PeerMsg::SHARED_VAL);
    const auto& values = reg.nodes.at("score").values;
    if (c.storedUnder) {
      EXPECT_EQ(values, (std::map<std::int32_t, std::int32_t>{{*c.storedUnder, value}}));
    } else {
      EXPECT_TRUE(values.empty());
      EXPECT_EQ(traced(c.traced), 1u);
    }
  }
}

// Types without a handler, election messages without links, and SPAWNs that wait for the first level.
TEST_F(StateReplicationTest, DispatchOfTypesWithoutHandlersAndEarlySpawns) {
  for (const std::int32_t type : {0, 4, 7, 16, -1}) {
    trace.clear();
    PeerMsg msg(type);
    msg.data = platform::system::Bytes{1, 2, 3};
    mpc->recieve(msg, "a");
    EXPECT_EQ(trace.messages(),
              std::vector<std::string>{"Error, unknown peer message type found:" + std::to_string(type)});
  }

  server::MultiplayerController alone;
  trace.clear();
  alone.recieve(PeerMsg(PeerMsg::HOST_PING), "a");
  EXPECT_EQ(traced("ERROR - no host controller for peer message type:1"), 1u);

  // Queued with the data unread, also data that would not decode; bounded.
  ASSERT_FALSE(mpc->levelDataLoaded);
  trace.clear();
  PeerMsg garbage(PeerMsg::SPAWN);
  garbage.data = platform::system::Bytes{0xFF};
  mpc->recieve(garbage, "a");
  EXPECT_EQ(traced("dropping an undecodable"), 0u);
  const auto spawn = session->envelope(PeerMsg::SPAWN, std::make_shared<server::PeerMsgSpawn>(1, -3, false, 5, 5));
  for (std::size_t i = 1; i <= server::MultiplayerController::MAX_PENDING_REMOTE_SPAWNS; ++i) mpc->recieve(spawn, "b");
  EXPECT_EQ(mpc->pendingRemoteSpawns.size(), server::MultiplayerController::MAX_PENDING_REMOTE_SPAWNS);
  EXPECT_EQ(traced("ERROR - too many remote spawns waiting for the level"), 1u);
  EXPECT_EQ(mpc->pendingRemoteSpawns.front().peer, "a");
}

// Leaving the session takes every level peer's entities away first, then the connection.
TEST_F(StateReplicationTest, DisconnectDespawnsEachLevelPeerFirst) {
  auto copyOfA = networked(player, -40, 0, 0);
  auto copyOfB = networked(player, -41, 0, 0);
  mpc->levelPeers = {"peer-a", "peer-b"};
  mpc->netIdMap["peer-a"][2] = -40;
  mpc->netIdMap["peer-b"][2] = -41;
  mpc->disconnect();
  EXPECT_TRUE(mpc->fsm.inState({model::kindOf<server::Disconnected>()}));
  EXPECT_TRUE(mpc->netIdMap.empty());
  EXPECT_EQ(mpc->levelPeers, (std::vector<std::string>{"peer-a", "peer-b"}));
  std::vector<std::string> order;
  for (const auto& m : trace.messages())
    for (const char* mark : {" of peer-a", " of peer-b", "new state:server.Disconnected"})
      if (m.find(mark) != std::string::npos) order.push_back(mark);
  EXPECT_EQ(order, (std::vector<std::string>{" of peer-a", " of peer-b", "new state:server.Disconnected"}));
}

// Nothing leaves a controller that is not connected; a pointer change then is not sent later either.
TEST_F(StateReplicationTest, SendsAreRefusedWhileNotConnected) {
  server::MultiplayerController idle;
  idle.peerController = session->links;
  session->clearSent();
  trace.clear();
  idle.broadcastEvent(server::PeerMsgEvent::IN_LVL, 3);
  idle.sendEvent(server::PeerMsgEvent::IN_LVL, 3, "a");
  registry().setNetMouseOut(4, 5);
  idle.think();
  idle.stateAccumulator = 1;
  idle.think();
  EXPECT_FALSE(registry().netMouseOutDirty);
  EXPECT_EQ(traced("Warning: cannot send mpc message while disconnected"), 3u);
  EXPECT_TRUE(session->sent().empty());
}

// The world steps the session after each logic frame. The first step measures from the timer's zero, so it
// considers the pointer at once; after that a moving pointer goes out once 0.05 s have gathered, and the count
// starts again from 0.
TEST_F(StateReplicationTest, TheWorldStepsTheSessionAndThePointerIsPaced) {
  platform::system::Clock::setManual(true);
  platform::system::Clock::advance(5000);
  auto surface = std::dynamic_pointer_cast<render::TileRenderSurface>(level->renderSurface);
  surface->scroll = math::Vector2D(12.7, -3.9);
  registry().setNetMouseOut(8, 9);
  platform::events::Event enterFrame("enterFrame");
  const auto before = game::World::frame;
  world->think(enterFrame);
  ASSERT_EQ(game::World::frame, before + 1);
  EXPECT_GE(mpc->deltaStart, 5.0);
  auto moves = session->sent(PeerMsg::MOUSE_MOVE);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_FALSE(moves[0].reliable);
  const auto move = session->payloadAs<server::PeerMsgMouseMove>(moves[0]);
  ASSERT_TRUE(move);
  EXPECT_EQ(std::vector<std::int32_t>({move->x, move->y, move->sx, move->sy}), std::vector<std::int32_t>({8, 9, 12, -3}));
  EXPECT_EQ(mpc->stateAccumulator, 0);

  // Steps of 1/30 s with the pointer moving every step: every second step sends.
  std::vector<bool> sentOnStep;
  for (int i = 0; i < 4; ++i) {
    session->clearSent();
    registry().setNetMouseOut(10 + i, 9);
    platform::system::Clock::advance(1000.0 / 30);
    mpc->think();
    sentOnStep.push_back(!session->sent(PeerMsg::MOUSE_MOVE).empty());
  }
  EXPECT_EQ(sentOnStep, (std::vector<bool>{false, true, false, true}));
  platform::system::Clock::setManual(false);
}

}  // namespace state_replication
