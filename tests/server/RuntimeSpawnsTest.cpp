// Spawns and despawns while the game runs: own pawns announced and listed for later joiners, the host's shared
// objects and its answers to requests, what a receiver takes from whom, and the bounds on what a peer keeps here.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SessionLevel.hpp"

#include "assets/Image.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Tile.hpp"
#include "util/NetworkDebugDraw.hpp"
#include "util/Profiler.hpp"

namespace {

using server::PeerMsg;
using server::PeerMsgSpawn;
using server::PeerMsgSpawnReq;

// Drives the multiplayer controller's handlers directly and judges them by what they leave behind:
// entries in netIdMap, which maps each peer's ids to local ids, entities in the registry, messages
// recorded by the session, and trace lines. Ids placed with the level are positive here and
// run-time ids are negative, so one number can mean different entities to different peers.
class RuntimeSpawnsTest : public session_level::SessionLevel {
 protected:
  void SetUp() override {
    SessionLevel::SetUp();
    // The base set-up must run first, since it creates the session that mpc comes from. The flag
    // is set directly, without going through onLevelLoaded.
    mpc->levelDataLoaded = true;
  }
  // Handlers and copyOf find entities by id through the registry, so an entity that a message
  // should reach has to be registered as well as placed.
  std::shared_ptr<core::Entity> registered(const std::shared_ptr<core::EntityClass>& cls, std::int32_t id) {
    auto e = place(cls, id, 0, 0);
    util::NetworkRegistry::get_instance()->registerEntity(e);
    return e;
  }
};

TEST_F(RuntimeSpawnsTest, SharedObjectsAreTakenOnlyFromTheFollowedHostAndOnlyWithAFiniteVelocity) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    const char* from;
    bool pawn, host;
    double vx, vy;
    const char* refusal;  // null: made
  };
  const Case cases[] = {
      {"shared from the followed host", "u1", false, false, 3, -4, nullptr},
      {"shared from another peer", "u2", false, false, 0, 0, "who is not the host this client follows"},
      {"shared while this client is host", "u1", false, true, 0, 0, "who is not the host this client follows"},
      {"pawn from another peer", "u2", true, false, 0, 0, nullptr},
      {"pawn while this client is host", "u2", true, true, 0, 0, nullptr},
      {"NaN vx", "u1", false, false, nan, 0, "velocity that is not a number"},
      {"infinite vy", "u1", false, false, 0, std::numeric_limits<double>::infinity(), "velocity that is not a number"},
  };
  mpc->followedHost = "u1";
  // Each case gets a fresh sender id, -10 down to -16. With a reused id, copyOf could find the
  // copy made by an earlier case and hide a refusal.
  std::int32_t theirs = -10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    trace.clear();
    // followedHost stays "u1" throughout, so the third case is refused only because this client is
    // host itself.
    session->setHost(c.host);
    const auto cls = c.pawn ? player : crate;
    mpc->handleRemoteSpawn(PeerMsgSpawn(cls->get_id(), theirs, c.pawn, 100, 50, c.vx, c.vy, 0, 9), c.from);
    // Null when the sender's map has no entry or when the mapped local id is not registered, so a
    // refused spawn must leave no reachable entity.
    const auto made = copyOf(c.from, theirs);
    EXPECT_EQ(made == nullptr, c.refusal != nullptr);
    if (c.refusal) {
      EXPECT_EQ(traced(c.refusal), 1u);
    }
    if (made && !c.pawn) {
      // The copy lives under a run-time id of this client, kept apart from the sender's id by the
      // map.
      EXPECT_LT(made->get_id(), 0);
      EXPECT_EQ(made->startValue, 9);
      math::Vector2D v;
      made->physics->getLinearVelocity(v);
      EXPECT_NEAR(v.x, c.vx, 1e-9);
      EXPECT_NEAR(v.y, c.vy, 1e-9);
    }
    if (made && c.pawn) {
      EXPECT_EQ(made->peerId, std::optional<std::string>(c.from));
    }
    --theirs;
  }
}

// A negative attach id is resolved only through the sender's map, and a positive one may also name
// a placed entity. So -7 from u1 leads to local 20, and 21 is found without a map entry, while -99
// is refused although a local entity has that id.
TEST_F(RuntimeSpawnsTest, AnAttachIdNamesTheSendersEntityOrAPlacedOneAndNeverAnOwnPawn) {
  mpc->followedHost = "u1";
  auto holderOfU1 = registered(crate, 20);  // u1 knows it as -7
  mpc->netIdMap["u1"][-7] = 20;
  auto placed = registered(crate, 21);
  auto local = registered(crate, 22);
  local->set_id(-99);  // a run-time id of this client that u1 happens to use too
  // Registered again under the new id. Otherwise -99 would name nothing here, and its case would
  // pass without testing that local run-time ids stay out of a peer's reach.
  util::NetworkRegistry::get_instance()->registerEntity(local);
  auto ownPawn = registered(player, 23);
  ownPawn->isMine = true;
  struct Case {
    const char* name;
    std::int32_t attach;
    std::shared_ptr<core::Entity> holder;  // null: refused
  };
  const Case cases[] = {
      {"through the sender's map", -7, holderOfU1},
      {"a placed entity", 21, placed},
      {"a run-time id the sender's map lacks", -99, nullptr},
      {"a placed id of nothing", 77, nullptr},
      {"this client's own pawn", 23, nullptr},
  };
  std::int32_t theirs = -30;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    trace.clear();
    // Taken before each message, so that a refused spawn can be shown to leave the entity count
    // where it was.
    const auto alive = util::Profiler::entities;
    mpc->handleRemoteSpawn(PeerMsgSpawn(crate->get_id(), theirs, false, 0, 0, 0, 0, 0, 0, c.attach), "u1");
    const auto made = copyOf("u1", theirs);
    if (!c.holder) {
      EXPECT_FALSE(made);
      EXPECT_EQ(traced("ERROR - cannot find entity to hold attachment. Bail!"), 1u);
      EXPECT_EQ(util::Profiler::entities, alive);  // released, not left unplaced
    } else {
      ASSERT_TRUE(made);
      // The link has two ends, the copy's attachedTo and the holder's attachments, and both must
      // be set.
      EXPECT_EQ(made->attachedTo.lock(), c.holder);
      EXPECT_NE(std::find(c.holder->attachments.begin(), c.holder->attachments.end(), made), c.holder->attachments.end());
      ASSERT_TRUE(made->tile);
      EXPECT_EQ(made->tile->get_originX(), 16);  // the middle of the class picture
      EXPECT_EQ(made->get_image()->boundCenter, platform::geom::Point(16, 16));
    }
    --theirs;
  }
  EXPECT_TRUE(ownPawn->attachments.empty());
}

// An object hung on a peer's pawn is made by that pawn's owner, who need not be the host.
TEST_F(RuntimeSpawnsTest, AnObjectOnTheSendersOwnPawnIsTakenFromItsOwner) {
  mpc->followedHost = "u1";
  mpc->spawnPawn("u2", player, 5, 0, 0);  // u2's pawn, 5 on u2's side
  const auto pawnOfU2 = copyOf("u2", 5);
  ASSERT_TRUE(pawnOfU2);
  // The id 5 now resolves for u3 too, so the refusal below comes from whose pawn it is and not
  // from a failed lookup. Neither u2 nor u3 is the followed host, which leaves ownership of the
  // pawn as the only ground for accepting.
  mpc->netIdMap["u3"][5] = pawnOfU2->get_id();  // u3 pointing at it cannot hang things on it
  mpc->handleRemoteSpawn(PeerMsgSpawn(crate->get_id(), -40, false, 0, 0, 0, 0, 0, 0, 5), "u2");
  const auto hat = copyOf("u2", -40);
  ASSERT_TRUE(hat);
  EXPECT_EQ(hat->attachedTo.lock(), pawnOfU2);
  trace.clear();
  mpc->handleRemoteSpawn(PeerMsgSpawn(crate->get_id(), -41, false, 0, 0, 0, 0, 0, 0, 5), "u3");
  EXPECT_FALSE(copyOf("u3", -41));
  EXPECT_EQ(traced("who is not the host this client follows"), 1u);
}

TEST_F(RuntimeSpawnsTest, OnlyTheHostAnswersARequestAndItsAnswerGoesToEveryone) {
  const PeerMsgSpawnReq request(crate->get_id(), 300, 200, 5);
  mpc->handleRemoteSpawnReq(request, "u2");
  EXPECT_EQ(traced("ignore spawn requests, since I'm not the host right now"), 1u);
  EXPECT_TRUE(session->sent().empty());
  // An ignored request must not even create an empty map for the peer.
  EXPECT_FALSE(mpc->netIdMap.contains("u2"));

  session->setHost(true);
  session->clearSent();
  mpc->handleRemoteSpawnReq(PeerMsgSpawnReq(404, 0, 0, 0), "u2");
  EXPECT_EQ(traced("ERROR - attempt to spawn unknown entity class:404"), 1u);
  mpc->handleRemoteSpawnReq(request, "u2");
  // Exactly one spawn for two requests: the unknown class 404 was answered with a trace alone.
  const auto spawns = session->sent(PeerMsg::SPAWN);
  ASSERT_EQ(spawns.size(), 1u);
  EXPECT_FALSE(spawns.front().peer);  // to all, the requester included
  EXPECT_TRUE(spawns.front().reliable);
  const auto spawn = session->payloadAs<PeerMsgSpawn>(spawns.front());
  EXPECT_FALSE(spawn->pawn);
  EXPECT_EQ(std::vector<std::int32_t>({spawn->classId, spawn->x, spawn->y, spawn->v}),
            std::vector<std::int32_t>({crate->get_id(), 300, 200, 5}));
  // The message carries the host's own local id, so the registry finds the entity without a map.
  const auto made = util::NetworkRegistry::get_instance()->entityById(spawn->entityId);
  ASSERT_TRUE(made);
  EXPECT_LT(made->get_id(), 0);
  EXPECT_TRUE(mpc->netIdMap.contains("u2"));
  // The requester gets a map, but the new object is not entered in it, because the id belongs to
  // the host and not to u2.
  EXPECT_TRUE(mpc->netIdMap["u2"].empty());
}

TEST_F(RuntimeSpawnsTest, ASharedSpawnCarriesVelocityRoundedRotationAndTruncatedValue) {
  struct Case {
    double rot, value;
    std::int32_t r, v;
  };
  // Rotation rounds halves upwards, so 2.5 gives 3 and -2.5 gives -2, where rounding away from
  // zero would give -3. The value drops its fraction towards zero, so -7.9 gives -7, where
  // rounding down would give -8.
  const Case cases[] = {{2.5, 7.9, 3, 7}, {-2.5, -7.9, -2, -7}, {10.49, 0.2, 10, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rot);
    auto e = place(crate, -5, 64, 64);
    e->rotate(c.rot, false, true);
    e->startValue = c.value;
    e->physics->set_velocityX(12);
    session->clearSent();
    mpc->onSharedObjectSpawn(e, 4);
    const auto spawns = spawnsSent();
    ASSERT_EQ(spawns.size(), 1u);
    const auto& s = *spawns.front();
    EXPECT_EQ(s.r, c.r);
    EXPECT_EQ(s.v, c.v);
    EXPECT_EQ(s.attach, 4);
    EXPECT_EQ(s.entityId, -5);
    EXPECT_NEAR(s.vx, 12, 1e-4);
    EXPECT_EQ(traced("Broadcast new object spawn from HOST"), 1u);
    // Cleared at the end of each pass, so the broadcast line is counted once per case.
    trace.clear();
  }
}

TEST_F(RuntimeSpawnsTest, OwnPawnsAreListedForLaterJoinersUntilDespawnedAndTheListIsBounded) {
  auto a = place(player, -1, 0, 0), b = place(player, -2, 0, 0);
  a->isMine = b->isMine = true;
  mpc->dynamicPawnSpawn(a, 10, 20, 33);
  mpc->dynamicPawnSpawn(b, 30, 40);
  const auto spawns = spawnsSent();
  ASSERT_EQ(spawns.size(), 2u);
  EXPECT_TRUE(spawns[0]->pawn);
  EXPECT_EQ(std::vector<std::int32_t>({spawns[0]->entityId, spawns[0]->x, spawns[0]->y, spawns[0]->attach}),
            std::vector<std::int32_t>({-1, 10, 20, 33}));
  // A reference to the live list: the checks below see each change, and the resize fills the
  // controller's own list.
  auto& list = session->links->dynamicSpawnList;
  ASSERT_EQ(list.size(), 2u);

  session->clearSent();
  // Despite its name, this call also serves own pawns: it sends event 4 with the id to everyone
  // and takes the pawn's message off the list, leaving the one for -2.
  mpc->onSharedObjectDespawn(-1);
  EXPECT_EQ(eventsSent(), std::vector<std::string>{"4:-1@*"});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.front()->entityId, -2);
  EXPECT_EQ(traced("Remove spawn message from dynamic spawn list"), 1u);

  // Full: the pawn is still announced, but not listed.
  list.resize(server::MultiplayerController::MAX_DYNAMIC_SPAWNS, list.front());
  session->clearSent();
  mpc->dynamicPawnSpawn(a, 10, 20);
  EXPECT_EQ(spawnsSent().size(), 1u);
  EXPECT_EQ(list.size(), server::MultiplayerController::MAX_DYNAMIC_SPAWNS);
  EXPECT_EQ(traced("ERROR - dynamic spawn list full"), 1u);
}

// Despawn ids are the sender's: -3 leads to local -50 and -4 to local -51. An id outside the map
// changes nothing, even when the peer has a map.
TEST_F(RuntimeSpawnsTest, ADespawnRemovesOnlyWhatTheSendersMapHoldsAndItsGhost) {
  mpc->handleRemoteDespawn("u1", -3);
  EXPECT_EQ(traced("ERROR - got despawn event for peer without pawn map:u1"), 1u);

  auto theirs = registered(crate, -50);
  auto attached = registered(crate, -51);
  auto holder = place(crate, 60, 0, 0);
  holder->attach(attached);
  attached->attachedTo = holder;
  mpc->netIdMap["u1"] = {{-3, -50}, {-4, -51}};
  auto ghost = std::make_shared<platform::display::Bitmap>();
  // The ghost needs a parent first, or the later check that it has none would prove nothing.
  util::NetworkDebugDraw::get_instance()->addChild(ghost);
  theirs->netSprite = ghost;

  mpc->handleRemoteDespawn("u1", -9);
  EXPECT_EQ(traced("ERROR - remote despawn found id but not entity!"), 1u);
  EXPECT_EQ(mpc->netIdMap["u1"].size(), 2u);

  mpc->handleRemoteDespawn("u1", -3);
  EXPECT_FALSE(theirs->running);
  EXPECT_FALSE(util::NetworkRegistry::get_instance()->isRegistered(-50));
  EXPECT_FALSE(theirs->netSprite);
  EXPECT_FALSE(ghost->get_parent());
  // An attached entity must also leave its holder's list, or the holder would keep a removed
  // object.
  mpc->handleRemoteDespawn("u1", -4);
  EXPECT_EQ(traced("remote detach"), 1u);
  EXPECT_TRUE(holder->attachments.empty());
  EXPECT_TRUE(mpc->netIdMap["u1"].empty());
}

TEST_F(RuntimeSpawnsTest, APeerKeepsABoundedNumberOfEntitiesAliveHere) {
  constexpr auto cap = server::MultiplayerController::MAX_ENTITIES_PER_PEER;
  mpc->followedHost = "u1";
  auto kept = registered(crate, -500);
  // Every entry points at the one registered entity, so the map is full without creating that
  // many. The limit therefore counts map entries whose entity is still registered, not distinct
  // entities.
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(cap); ++i) mpc->netIdMap["u1"][-1000 - i] = -500;
  mpc->netIdMap["u2"] = mpc->netIdMap["u1"];
  mpc->handleRemoteSpawn(PeerMsgSpawn(player->get_id(), 1, true, 0, 0), "u1");
  // The followed host sends this while the client is not host, so only the limit can refuse it.
  // Both refusals, pawn and shared, share one trace line.
  mpc->handleRemoteSpawn(PeerMsgSpawn(crate->get_id(), -1, false, 0, 0), "u1");
  EXPECT_EQ(traced("spawn refused"), 1u);  // once a second for each peer
  EXPECT_EQ(mpc->netIdMap["u1"].size(), cap);
  session->setHost(true);
  session->clearSent();
  // A request counts against the requester too. The trace was not cleared, so the total of 2 is
  // u1's line plus one for u2, whose throttle is separate.
  mpc->handleRemoteSpawnReq(PeerMsgSpawnReq(crate->get_id(), 0, 0, 0), "u2");
  EXPECT_EQ(traced("spawn refused"), 2u);
  EXPECT_TRUE(session->sent(PeerMsg::SPAWN).empty());

  // Entries of entities that are gone no longer count, and are dropped.
  session->setHost(false);
  // This one call makes all of u1's entries stale. The next spawn then drops them and succeeds,
  // leaving a map of size 1 that holds just the new pawn.
  util::NetworkRegistry::get_instance()->unregisterEntity(kept);
  mpc->handleRemoteSpawn(PeerMsgSpawn(player->get_id(), 1, true, 0, 0), "u1");
  EXPECT_TRUE(copyOf("u1", 1));
  EXPECT_EQ(mpc->netIdMap["u1"].size(), 1u);
}

}  // namespace
