// The Spawn block: each entity's own spawn point, centred placement, the start value, both `spawned` lists,
// removal by other blocks, the replication rules of multiplayer play and resets.
#include <gtest/gtest.h>

#include "support/TestSession.hpp"

#include "logic/components/Spawn2.hpp"
#include "server/MultiplayerController.hpp"
#include "server/PeerController.hpp"
#include "util/NetworkRegistry.hpp"
#include "../triggers/TriggerLevel.hpp"

namespace {

using logic::components::Spawn2;
using platform::Dynamic;

// Entities of class Owner carry the block, which makes entities of class Crate. What leaves "out"
// lands in `probe->log` as output index and value: "0:5" means that 5 went out of output 0.
class Spawn2BlockTest : public trigger_level::TriggerLevel {
 protected:
  void SetUp() override {
    TriggerLevel::SetUp();
    owner = makeClass(1, "Owner");
    crate = makeClass(2, "Crate");
    spawn = block<Spawn2>("logic.components.Spawn2", owner,
                          Dynamic::record({{"entityClassId", 2}, {"spawnX", 200}, {"spawnY", 100}}));
    ASSERT_TRUE(spawn);
  }
  // Sends the spawn input and tells a new spawn by the growth of the block's list. Without the
  // size check a refused spawn would hand back the one before it. The block holds its spawns
  // weakly, hence the lock.
  std::shared_ptr<core::Entity> spawnFor(const std::shared_ptr<core::Entity>& e, double value = 0) {
    const auto before = spawn->spawned.size();
    spawn->evaluate(e, 2, value, std::nullopt, nullptr);
    return spawn->spawned.size() > before ? spawn->spawned.back().lock() : nullptr;
  }
  std::shared_ptr<core::EntityClass> owner, crate;
  std::shared_ptr<Spawn2> spawn;
};

TEST_F(Spawn2BlockTest, EachEntityKeepsItsOwnPointAndTheSpawnIsCentredOnIt) {
  auto a = place(owner, 1, 0, 0);
  auto b = place(owner, 2, 0, 0);
  // Inputs 0 and 1 set x and y for `a` alone; `b` gets no point, so its spawn falls back to the
  // record's 200, 100.
  spawn->evaluate(a, 0, 40.9, std::nullopt, nullptr);
  spawn->evaluate(a, 1, 60, std::nullopt, nullptr);
  EXPECT_TRUE(probe->log.empty());  // "x" and "y" fire nothing
  auto fromB = spawnFor(b, 5);
  ASSERT_TRUE(fromB);
  EXPECT_EQ(fromB->displayPos.x, 200 - 16);  // the saved point, 32 × 32 picture centred on it
  EXPECT_EQ(fromB->displayPos.y, 100 - 16);
  EXPECT_EQ(fromB->startValue, 5);
  EXPECT_EQ(probe->log, (std::vector<std::string>{"0:5"}));
  auto fromA = spawnFor(a);
  // The fraction has to go before the centring: 40.9 - 16 = 24.9 would round up to 25, while 40 -
  // 16 gives 24.
  EXPECT_EQ(fromA->displayPos.x, 40 - 16);  // 40.9 truncated
  EXPECT_EQ(fromA->displayPos.y, 60 - 16);
  // Each spawner lists its own; the block lists both; the block hears of the spawn's clean-up.
  ASSERT_TRUE(a->spawned && b->spawned);
  EXPECT_EQ(*a->spawned, (std::vector<std::shared_ptr<core::Entity>>{fromA}));
  EXPECT_EQ(*b->spawned, (std::vector<std::shared_ptr<core::Entity>>{fromB}));
  ASSERT_EQ(fromA->nodeRefs->size(), 1u);
  EXPECT_EQ(fromA->nodeRefs->front().lock(), spawn);
  // Any other input only fires "out".
  spawn->evaluate(a, 4, 3, std::nullopt, nullptr);
  EXPECT_EQ(spawn->spawned.size(), 2u);
  EXPECT_EQ(probe->log.back(), "0:3");
}

TEST_F(Spawn2BlockTest, HalvesRoundUpAgainstTheOpaqueBounds) {
  // Bounds are x, y, width and height. Half the size comes off the point: 100 - 32 / 2 = 84 and
  // 100 - 16 / 2 = 92.
  crate->get_image()->bounds = {0, 0, 32, 16};
  auto e = place(owner, 1, 0, 0);
  spawn->evaluate(e, 0, 100, std::nullopt, nullptr);
  spawn->evaluate(e, 1, 100, std::nullopt, nullptr);
  auto made = spawnFor(e);
  EXPECT_EQ(made->displayPos.x, 84);
  EXPECT_EQ(made->displayPos.y, 92);
  crate->get_image()->bounds = {3, 0, 15, 16};  // 100 - 7.5 - 3 = 89.5 rounds up
  EXPECT_EQ(spawnFor(e)->displayPos.x, 90);
}

TEST_F(Spawn2BlockTest, ADestroyedSpawnLeavesTheBlockListButNotItsSpawners) {
  auto e = place(owner, 1, 0, 0);
  std::vector<std::shared_ptr<core::Entity>> made;
  for (int i = 0; i < 3; ++i) made.push_back(spawnFor(e));
  level->despawn(made[1]);
  EXPECT_EQ(spawn->spawned.size(), 3u);  // until the level cleans it up
  frames(1);
  ASSERT_EQ(spawn->spawned.size(), 2u);
  EXPECT_EQ(spawn->spawned[0].lock(), made[0]);
  EXPECT_EQ(spawn->spawned[1].lock(), made[2]);
  // The spawner's list holds strong pointers, so it still has all three and keeps the destroyed
  // one in memory.
  EXPECT_EQ(*e->spawned, made);
}

TEST_F(Spawn2BlockTest, AResetCleansItsOwnSpawnsAndForgetsThePoints) {
  auto e = place(owner, 1, 0, 0);
  spawn->evaluate(e, 0, 10, std::nullopt, nullptr);
  auto kept = spawnFor(e);
  auto destroyed = spawnFor(e);
  level->despawn(destroyed);
  frames(1);  // cleaned up elsewhere: the reset leaves it alone
  spawn->resetEntity(e);
  EXPECT_EQ(traced("Ignore spawn reset for non-spawned entity"), 1u);
  // Emptied so that the counts below come from the full reset alone.
  trace.clear();
  logic::Node::resetAll(false);
  EXPECT_EQ(traced("spawn reset"), 1u);
  EXPECT_EQ(traced("Ignore spawn reset"), 0u);  // the destroyed one is not looked at
  EXPECT_TRUE(spawn->spawned.empty());
  EXPECT_TRUE(spawn->spawnPositions.empty());
  // The reset cleans the spawn at once, with no frame in between as a despawn needs.
  EXPECT_TRUE(kept->get_cleaned());
  EXPECT_EQ(level->entities.get(kept->key), nullptr);
  frames(1);
  EXPECT_EQ(traced("double-clean"), 0u);
  // The spawn point of an entity that is gone keeps nothing alive.
  auto gone = place(owner, 2, 0, 0);
  // Storing a point first gives the block an entry for the entity. Once the level and the test
  // have let go, a strong reference in that entry would keep `ref` from expiring.
  spawn->evaluate(gone, 0, 10, std::nullopt, nullptr);
  std::weak_ptr<core::Entity> ref = gone;
  level->removeEntity(gone);
  frames(1);
  gone.reset();
  EXPECT_TRUE(ref.expired());
}

// Each row spawns once and checks four results: the entity, "out", the trace and the outbox.
TEST_F(Spawn2BlockTest, ReplicationRulesRefuseWithoutSpawningOrFiring) {
  using util::NetworkRegistry;
  struct Case {
    const char* name;
    std::int32_t policy;
    bool session, host, spawnerPawn, mine;
    const char* line;  // traced refusal, or null when the spawn goes ahead
    std::int32_t sent;  // peer message type queued, 0 for none
  };
  const Case cases[] = {
      {"shared, no session", NetworkRegistry::POLICY_SHARED, false, false, false, false, nullptr, 0},
      {"shared, on a peer", NetworkRegistry::POLICY_SHARED, true, false, false, false,
       "Skip spawing shared objects on peer", server::PeerMsg::SPAWN_REQ},
      {"shared, on the host", NetworkRegistry::POLICY_SHARED, true, true, false, false, nullptr, server::PeerMsg::SPAWN},
      {"pawn from a non-pawn", NetworkRegistry::POLICY_PAWN, true, true, false, false, "ERROR: pawn class", 0},
      {"pawn from another's pawn", NetworkRegistry::POLICY_PAWN, true, true, true, false, "NOTICE: pawn class", 0},
      {"pawn from the local pawn", NetworkRegistry::POLICY_PAWN, true, false, true, true, nullptr, server::PeerMsg::SPAWN},
  };
  std::int32_t nextId = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    probe->log.clear();
    trace.clear();
    crate->set_replicationPolicy(c.policy);
    crate->networkEnabled = true;
    // The spawner's class decides whether it counts as a pawn, and `isMine` below whether it is
    // the local one. A pawn crate is made only when both hold.
    owner->set_replicationPolicy(c.spawnerPawn ? NetworkRegistry::POLICY_PAWN : NetworkRegistry::POLICY_NONE);
    world->multiplayer = nullptr;
    std::unique_ptr<sessiontest::TestSession> session;
    if (c.session) {
      session = std::make_unique<sessiontest::TestSession>();
      session->setHost(c.host);
      // Drops whatever the set-up queued, so the outbox holds only what the spawn sends.
      session->clearSent();
    }
    auto e = place(owner, nextId++, 0, 0);
    e->isMine = c.mine;
    auto made = spawnFor(e, 7.6);
    // A null `line` alone does not mean a spawn: the first row has no session, so its shared crate
    // is refused with no trace to look for.
    const bool refused = c.line || !c.session;
    EXPECT_EQ(made == nullptr, refused);
    EXPECT_EQ(probe->log.empty(), refused);
    if (c.line) {
      EXPECT_EQ(traced(c.line), 1u);
    }
    const auto outbox = session ? session->sent() : std::vector<sessiontest::Sent>{};
    // Being refused and sending are separate: the peer row makes nothing itself yet queues one
    // request. The check is fatal because `front()` on an empty outbox is undefined.
    ASSERT_EQ(outbox.size(), c.sent ? 1u : 0u);
    if (c.sent == server::PeerMsg::SPAWN_REQ) {
      // The request carries the block's saved point, not the entity's own, and the value truncated.
      const auto payload = session->payloadOf(outbox.front());
      const auto& req = dynamic_cast<const server::PeerMsgSpawnReq&>(*payload);
      EXPECT_EQ(std::vector<std::int32_t>({req.classId, req.x, req.y, req.v}), std::vector<std::int32_t>({2, 200, 100, 7}));
    }
    if (made && c.policy == NetworkRegistry::POLICY_PAWN) {
      EXPECT_TRUE(made->isMine);
    }
  }
  // The last row's session ended with its loop pass, so the world is left without one.
  world->multiplayer = nullptr;
}

}  // namespace
