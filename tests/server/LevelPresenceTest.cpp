// Level presence: joins and leaves of level peers, the pawn copies made for them, what waits for the first
// level load, and the calls the world, the levels and the emitters make into the session.
#include <gtest/gtest.h>

#include "SessionLevel.hpp"

#include "base/events/RtcEvent.hpp"
#include "core/Particle.hpp"
#include "core/ParticleEmitter.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Tile.hpp"
#include "platform/physics/Body.hpp"
#include "util/NetworkDebugDraw.hpp"
#include "util/Profiler.hpp"

namespace {

using server::PeerMsg;
using server::PeerMsgEvent;
using server::PeerMsgSpawn;

class LevelPresenceTest : public session_level::SessionLevel {};

TEST_F(LevelPresenceTest, AJoinMakesCopiesAndSendsTheStateOnceAndTheHostPingsTheJoinerFirst) {
  loadPawnSpecs({7, 8});
  std::vector<std::string> joined;
  mpc->addEventListener(events::RtcEvent::PEER_JOINED_LEVEL, platform::events::Listener([&](platform::events::Event& e) {
                          joined.push_back(dynamic_cast<events::RtcEvent&>(e).peer);
                        }));
  // One run-time pawn of this client, replayed to joiners with the full state.
  session->links->dynamicSpawnList.push_back(std::make_shared<PeerMsgSpawn>(player->get_id(), -60, true, 5, 5));
  session->setHost(true);
  session->clearSent();
  mpc->handleInLevelEvent("u2", level->id);
  // One copy per placement, centred on it, owned by the joiner.
  ASSERT_EQ(localIdsOf("u2").size(), 2u);
  for (const std::int32_t id : {7, 8}) {
    const auto copy = copyOf("u2", id);
    ASSERT_TRUE(copy) << id;
    EXPECT_EQ(copy->peerId, std::optional<std::string>("u2"));
    EXPECT_LT(copy->get_id(), 0);
    EXPECT_FALSE(copy->isMine);
    EXPECT_EQ(copy->displayPos.x, 64 - 16);
    EXPECT_EQ(copy->displayPos.y, 96 - 16);
  }
  EXPECT_EQ(joined, std::vector<std::string>{"u2"});
  EXPECT_TRUE(util::NetworkDebugDraw::get_instance()->graphs.contains("u2"));
  const auto toJoiner = session->sent();
  ASSERT_FALSE(toJoiner.empty());
  EXPECT_EQ(toJoiner.front().msg.msgType, PeerMsg::HOST_PING);
  EXPECT_EQ(toJoiner.front().peer, std::optional<std::string>("u2"));
  EXPECT_FALSE(toJoiner.front().reliable);
  const auto replayed = session->sent(PeerMsg::SPAWN);
  ASSERT_EQ(replayed.size(), 1u);
  EXPECT_EQ(replayed.front().peer, std::optional<std::string>("u2"));

  // Announced again (the periodic syncs do): nothing new.
  const auto ids = localIdsOf("u2");
  const auto sentBefore = session->sent().size();
  mpc->handleInLevelEvent("u2", level->id);
  EXPECT_EQ(localIdsOf("u2"), ids);
  EXPECT_EQ(session->sent().size(), sentBefore);
  EXPECT_EQ(joined.size(), 1u);

  // A plain peer does not ping the joiner.
  session->setHost(false);
  session->clearSent();
  mpc->handleInLevelEvent("u3", level->id);
  EXPECT_TRUE(session->sent(PeerMsg::HOST_PING).empty());
  EXPECT_EQ(localIdsOf("u3").size(), 2u);
}

TEST_F(LevelPresenceTest, BeforeTheFirstLoadJoinsAndSpawnsWaitAndReplayInArrivalOrderCopiesFirst) {
  mpc->followedHost = "u3";
  session->links->dynamicSpawnList.push_back(std::make_shared<PeerMsgSpawn>(player->get_id(), -60, true, 5, 5));
  mpc->handleInLevelEvent("u2", level->id);
  EXPECT_EQ(session->sent(PeerMsg::SPAWN).size(), 1u);  // the full state goes at once
  mpc->recieve(spawnMsg(PeerMsgSpawn(crate->get_id(), -40, false, 10, 10)), "u3");
  mpc->handleInLevelEvent("u3", level->id);
  mpc->onBecomeHost();  // the level has not loaded: the queue waits
  // Listed at once, nothing spawned yet.
  EXPECT_EQ(mpc->levelPeers, (std::vector<std::string>{"u2", "u3"}));
  EXPECT_EQ(mpc->pawnSpawnQueue, (std::vector<std::string>{"u2", "u3"}));
  EXPECT_EQ(mpc->pendingRemoteSpawns.size(), 1u);
  EXPECT_TRUE(mpc->netIdMap.empty());

  loadPawnSpecs({7});
  EXPECT_TRUE(mpc->pawnSpawnQueue.empty());
  EXPECT_TRUE(mpc->pendingRemoteSpawns.empty());
  // Transient ids count down: u2's copy, then u3's copy, then u3's crate.
  const auto u2 = copyOf("u2", 7), u3 = copyOf("u3", 7), spawned = copyOf("u3", -40);
  ASSERT_TRUE(u2 && u3 && spawned);
  EXPECT_GT(u2->get_id(), u3->get_id());
  EXPECT_GT(u3->get_id(), spawned->get_id());

  // The flag stays: a later level's joins are not queued.
  mpc->resetLevelData();
  EXPECT_TRUE(mpc->levelDataLoaded);
  mpc->handleInLevelEvent("u4", level->id);
  EXPECT_TRUE(mpc->pawnSpawnQueue.empty());
}

TEST_F(LevelPresenceTest, APawnIdIsSpawnedOncePerPeerUntilThePeerIsDespawned) {
  loadPawnSpecs({});
  mpc->spawnPawn("u2", player, 7, 10, 10);
  const auto first = copyOf("u2", 7);
  ASSERT_TRUE(first);
  mpc->spawnPawn("u2", player, 7, 10, 10);
  EXPECT_EQ(traced("ERROR: attempt to respawn existing entity:7 for u2"), 1u);
  EXPECT_EQ(copyOf("u2", 7), first);

  mpc->despawnPawns("u2");
  EXPECT_FALSE(mpc->netIdMap.contains("u2"));
  EXPECT_FALSE(util::NetworkRegistry::get_instance()->entityById(first->get_id()));
  EXPECT_FALSE(first->running);
  mpc->spawnPawn("u2", player, 7, 10, 10);
  ASSERT_TRUE(copyOf("u2", 7));
  EXPECT_NE(copyOf("u2", 7), first);

  // A pawn attached to a holder the peer does not have here is not made, and its entity is released.
  const auto alive = util::Profiler::entities;
  mpc->spawnPawn("u2", player, 9, 10, 10, -1234);
  EXPECT_EQ(traced("ERROR - cannot find entity to hold attachment. Bail!"), 1u);
  EXPECT_FALSE(copyOf("u2", 9));
  EXPECT_EQ(util::Profiler::entities, alive);
}

TEST_F(LevelPresenceTest, LeavingTwiceAndUnknownLeaversDespawnOnlyWhatIsThere) {
  loadPawnSpecs({7});
  mpc->inLevel = true;
  mpc->handleInLevelEvent("u2", level->id);
  const auto copy = copyOf("u2", 7);
  ASSERT_TRUE(copy);
  session->clearSent();

  mpc->leaveLevel(level->id);
  EXPECT_EQ(eventsSent(), std::vector<std::string>{"2:3@*"});
  EXPECT_FALSE(copy->running);
  EXPECT_FALSE(mpc->netIdMap.contains("u2"));
  EXPECT_FALSE(mpc->inLevel);
  EXPECT_EQ(mpc->levelPeers, std::vector<std::string>{"u2"});  // the unload clears it

  trace.clear();
  session->clearSent();
  mpc->leaveLevel(level->id);
  EXPECT_EQ(traced("Skipping leave level, already left"), 1u);
  EXPECT_EQ(traced("Peer had no pawns"), 1u);
  EXPECT_TRUE(eventsSent().empty());

  // A peer that is not a level peer leaves: refused, nothing despawned, nobody told.
  int left = 0;
  mpc->addEventListener(events::RtcEvent::PEER_LEFT_LEVEL,
                        platform::events::Listener([&](platform::events::Event&) { ++left; }));
  EXPECT_FALSE(mpc->removeLevelPeer("u9"));
  EXPECT_EQ(traced("Peer is not in our list for level, ignore event."), 1u);
  EXPECT_EQ(left, 0);
  EXPECT_TRUE(mpc->removeLevelPeer("u2"));
  EXPECT_EQ(left, 1);
  EXPECT_TRUE(mpc->levelPeers.empty());
  EXPECT_FALSE(util::NetworkDebugDraw::get_instance()->graphs.contains("u2"));
}

TEST_F(LevelPresenceTest, TheHostGivesUpItsDutyWhenItsLevelUnloads) {
  loadPawnSpecs({7});
  mpc->handleInLevelEvent("u2", level->id);
  session->setHost(true);
  mpc->resetLevelData();
  EXPECT_TRUE(mpc->pawnSpecs.empty());
  EXPECT_TRUE(mpc->levelPeers.empty());
  EXPECT_FALSE(mpc->isHost());
  EXPECT_EQ(traced("Leaving level, so give up host duty"), 1u);
  EXPECT_TRUE(mpc->netIdMap.contains("u2"));  // left as it is
}

TEST_F(LevelPresenceTest, TheWorldAndTheLevelReportLoadsSwitchesAndDespawns) {
  world->zembrixVersion = 2;
  // Loading: the pawn placements at their truncated pixel positions, then the load itself and the announcement.
  auto next = game::Level::create(Dynamic::record({{"id", 4}, {"name", "L2"}}));
  next->renderSurface = render::TileRenderSurface::create();
  pkg.addAnswer("entity", 4, "for_level", "[]");
  RunState::mode = RunState::BUILD_MODE;
  mpc->inLevel = true;
  world->set_level(next);
  EXPECT_EQ(eventsSent(), std::vector<std::string>{"2:3@*"});  // the old level is left first
  EXPECT_FALSE(mpc->inLevel);
  auto record = [](std::int32_t id, std::int32_t cls, double gx, double gy) {
    return Dynamic::record({{"entity", Dynamic::record({{"id", id}, {"entity_class_id", cls}, {"grid_pos_x", gx},
                                                        {"grid_pos_y", gy}, {"name", "N" + std::to_string(id)}})}});
  };
  next->entityDataList = Dynamic::list({record(11, player->get_id(), 1.5, 2.99), record(12, crate->get_id(), 1, 1)});
  session->clearSent();
  next->processEntityList(10);
  RunState::mode = RunState::PLAY_MODE;
  ASSERT_EQ(mpc->pawnSpecs.size(), 1u);
  const auto& spec = mpc->pawnSpecs.front();
  EXPECT_EQ(std::vector<std::int32_t>({spec.id, spec.x, spec.y, spec.levelId}), std::vector<std::int32_t>({11, 48, 95, 4}));
  EXPECT_EQ(spec.name, "N11");
  EXPECT_EQ(spec.entityClass, player);
  EXPECT_TRUE(mpc->levelDataLoaded);
  EXPECT_EQ(eventsSent(), std::vector<std::string>{"3:4@*"});
  EXPECT_TRUE(mpc->inLevel);

  // Despawns: own pawns are announced by their owner, other networked entities by the host only.
  const auto mine = util::NetworkRegistry::get_instance()->entityById(11);
  ASSERT_TRUE(mine && mine->isMine);
  struct Case {
    const char* name;
    std::shared_ptr<core::EntityClass> cls;
    bool mine, host, announced;
  };
  const Case cases[] = {
      {"own pawn", player, true, false, true},          {"another's pawn", player, false, true, false},
      {"shared on a peer", crate, false, false, false}, {"shared on the host", crate, false, true, true},
  };
  std::int32_t id = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    session->setHost(c.host);
    auto e = place(c.cls, id, 0, 0);
    e->isMine = c.mine;
    util::NetworkRegistry::get_instance()->registerEntity(e);
    session->clearSent();
    next->despawn(e);
    EXPECT_FALSE(util::NetworkRegistry::get_instance()->isRegistered(id));
    EXPECT_EQ(eventsSent(), c.announced ? std::vector<std::string>{"4:" + std::to_string(id) + "@*"}
                                        : std::vector<std::string>{});
    ++id;
  }

  // Unloading forgets the placements, and the ghosts of the entities it cleans leave the overlay.
  auto ghost = std::make_shared<platform::display::Bitmap>();
  util::NetworkDebugDraw::get_instance()->addChild(ghost);
  mine->netSprite = ghost;
  world->set_level(level);
  EXPECT_TRUE(mpc->pawnSpecs.empty());
  EXPECT_TRUE(mine->get_cleaned());
  EXPECT_FALSE(ghost->get_parent());
}

TEST_F(LevelPresenceTest, AHostModeEmitterAnnouncesWhatItEmitsAndReleases) {
  auto source = place(crate, 50, 100, 100);
  for (const bool host : {false, true}) {
    SCOPED_TRACE(host ? "host" : "peer");
    session->setHost(host);
    session->clearSent();
    trace.clear();
    auto emitter = core::ParticleEmitter::create(crate->get_id());
    emitter->emit(source, math::Vector2D(1, 0), false, 3);
    if (!host) {
      EXPECT_EQ(traced("SKIP EMIT FOR PEER!"), 1u);
      EXPECT_TRUE(session->sent().empty());
      continue;
    }
    ASSERT_EQ(emitter->liveParticles().size(), 1u);
    const auto particle = emitter->liveParticles().front();
    const auto spawns = spawnsSent();
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_EQ(spawns.front()->entityId, particle->entity->get_id());
    EXPECT_FALSE(spawns.front()->pawn);
    EXPECT_EQ(spawns.front()->v, 3);
    particle->deactivate();
    emitter->think(0);
    EXPECT_EQ(eventsSent(), std::vector<std::string>{"4:" + std::to_string(particle->entity->get_id()) + "@*"});
  }
}

// A copy made for a placement waits out of play until its owner's first row: this client's own pawn stands on
// that very cell, and a body there would push it off (and be pushed), which the rows would carry back and forth.
TEST_F(LevelPresenceTest, ACopyOfAPlacedPawnComesIntoPlayWhereItsOwnersFirstRowPutsIt) {
  auto mine = place(player, 7, 48, 80);  // this client's own pawn on the placement's cell
  mine->isMine = true;
  util::NetworkRegistry::get_instance()->registerEntity(mine);
  loadPawnSpecs({7});
  mpc->handleInLevelEvent("u2", level->id);
  const auto copy = copyOf("u2", 7);
  ASSERT_TRUE(copy);
  ASSERT_TRUE(copy->physics);
  ASSERT_TRUE(copy->tile);
  EXPECT_FALSE(copy->physics->get_active());
  EXPECT_FALSE(copy->tile->get_visible());

  server::PeerMsgState state;
  state.f = 1;
  state.eid = {7};
  state.x = {200};
  state.y = {96};
  state.av = {0};
  state.r = {0};
  mpc->applyState("u2", state);
  EXPECT_TRUE(copy->physics->get_active());
  EXPECT_TRUE(copy->tile->get_visible());
  EXPECT_EQ(copy->physics->get_fastPos().x, 200);
  EXPECT_EQ(copy->physics->get_fastPos().y, 96);
  EXPECT_FALSE(copy->physics->hasNetworkError());  // placed, not glided in from the placement
  EXPECT_TRUE(mpc->parkedCopies.empty());
}

// Each client's own pawn starts on the free cell of its rank in the join order, counted 0, +1, -1, +2, ... cells
// from the placed one; free means nothing in it and ground under it. Floor under cells 0 to 4, the pawn placed
// on cell 1.
TEST_F(LevelPresenceTest, OwnPawnsStartOnTheFreeCellOfTheirJoinRank) {
  const auto ground = makeClass(9, "Ground");
  const auto rock = makeClass(10, "Rock");
  for (int cell = 0; cell <= 4; ++cell) place(ground, 900 + cell, cell * 32.0, 128);
  auto mine = place(player, 7, 32, 96);
  mine->isMine = true;
  loadPawnSpecs({7});
  struct Case {
    std::size_t rank;
    std::optional<int> rockCell;
    int cell;  // where the pawn starts
  };
  const Case cases[] = {
      {0, std::nullopt, 1}, {1, std::nullopt, 2}, {2, std::nullopt, 0}, {3, std::nullopt, 3},
      {4, std::nullopt, 4}, {1, 2, 0},          {0, 1, 2},
      {5, std::nullopt, 1},  // only five cells have ground: it stays where it was placed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("rank " + std::to_string(c.rank) + (c.rockCell ? " rock on " + std::to_string(*c.rockCell) : ""));
    bodyOf(mine)->set_position({48, 112});
    std::shared_ptr<core::Entity> obstacle;
    if (c.rockCell) obstacle = place(rock, 950, *c.rockCell * 32.0, 96);
    mpc->placeOwnPawns(c.rank);
    EXPECT_TRUE(mpc->ownPawnsPlaced);
    EXPECT_EQ(bodyOf(mine)->get_position().x, c.cell * 32 + 16);
    EXPECT_EQ(bodyOf(mine)->get_position().y, 112);
    if (obstacle) level->despawn(obstacle);
  }
  EXPECT_EQ(traced("ERROR - no free start cell for"), 1u);
}

}  // namespace
