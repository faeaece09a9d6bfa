// The older Spawn block: one spawn point shared by the whole class, top-left placement, the class look-up
// that waits for the library, and resets that take the block's entities out of the level, newest first.
#include <gtest/gtest.h>

#include <limits>

#include "../triggers/TriggerLevel.hpp"
#include "base/events/DespawnEvent.hpp"
#include "logic/components/Spawn.hpp"
#include "platform/events/Listener.hpp"

namespace {

using logic::components::Spawn;
using platform::Dynamic;

class SpawnBlockTest : public trigger_level::TriggerLevel {
 protected:
  void SetUp() override {
    TriggerLevel::SetUp();
    owner = makeClass(1, "Owner");
    crate = makeClass(2, "Crate");
  }
  std::shared_ptr<Spawn> spawner(Dynamic record = Dynamic::record({{"entityClassId", 2}, {"spawnX", 8}, {"spawnY", 9}})) {
    return block<Spawn>("logic.components.Spawn", owner, record);
  }
  bool inLevel(const std::shared_ptr<core::Entity>& e) const {
    return level->entities.get(e->key) == e;
  }
  std::shared_ptr<core::EntityClass> owner, crate;
};

TEST_F(SpawnBlockTest, TheSharedPointIsTruncatedToTheTopLeftAndOnlySpawnFires) {
  auto spawn = spawner();
  ASSERT_TRUE(spawn);
  EXPECT_EQ(spawn->get_status(), std::optional<std::string>("Crate"));
  auto a = place(owner, 1, 0, 0);
  auto b = place(owner, 2, 300, 300);
  spawn->evaluate(a, 1, 100.7, std::nullopt, nullptr);
  spawn->evaluate(a, 2, 50.2, std::nullopt, nullptr);
  // An infinite coordinate never reaches the level: traced, and the point stays.
  spawn->evaluate(a, 1, std::numeric_limits<double>::infinity(), std::nullopt, nullptr);
  EXPECT_EQ(traced("ERROR: spawn point out of range"), 1u);
  EXPECT_TRUE(probe->log.empty());  // "x" and "y" fire nothing
  // Another entity of the class spawns at the point the first one set; its own place does not count.
  spawn->evaluate(b, 0, 4, std::nullopt, nullptr);
  ASSERT_EQ(spawn->spawned.size(), 1u);
  auto made = spawn->spawned[0].lock();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->displayPos.x, 100);
  EXPECT_EQ(made->displayPos.y, 50);
  EXPECT_EQ(made->gridPos.x, 3);  // 100 / 32, truncated
  EXPECT_LT(made->get_id(), -1);
  EXPECT_TRUE(inLevel(made));
  EXPECT_EQ(made->startValue, 0);  // this version hands nothing on
  EXPECT_FALSE(b->spawned);
  EXPECT_EQ(probe->log, (std::vector<std::string>{"0:4"}));
  EXPECT_EQ(probe->entities, (std::vector<std::int32_t>{2}));
  // Ids count down, one per spawn.
  spawn->evaluate(b, 0, 4, std::nullopt, nullptr);
  EXPECT_EQ(spawn->spawned[1].lock()->get_id(), made->get_id() - 1);
  // Any other input only fires "out".
  spawn->evaluate(b, 7, 1, std::nullopt, nullptr);
  EXPECT_EQ(spawn->spawned.size(), 2u);
  EXPECT_EQ(probe->log.back(), "0:1");
}

TEST_F(SpawnBlockTest, AResetRemovesEveryEntityNewestFirstAndRestoresThePoint) {
  auto spawn = spawner();
  auto a = place(owner, 1, 0, 0);
  // Shared with the listener: the class outlives the test until the resets run.
  auto despawned = std::make_shared<std::vector<std::int32_t>>();
  crate->addEventListener(events::DespawnEvent::DESPAWNED, platform::events::Listener([despawned](platform::events::Event& event) {
    despawned->push_back(static_cast<events::DespawnEvent&>(event).entity->get_id());
  }));
  spawn->evaluate(a, 1, 64, std::nullopt, nullptr);
  std::vector<std::shared_ptr<core::Entity>> made;
  for (int i = 0; i < 3; ++i) {
    spawn->evaluate(a, 0, 0, std::nullopt, nullptr);
    made.push_back(spawn->spawned.back().lock());
  }
  logic::Node::resetAll(false);
  EXPECT_EQ(*despawned, (std::vector<std::int32_t>{made[2]->get_id(), made[1]->get_id(), made[0]->get_id()}));
  EXPECT_TRUE(spawn->spawned.empty());
  EXPECT_EQ(spawn->spawnPosition.x, 8);
  EXPECT_EQ(spawn->spawnPosition.y, 9);
  for (const auto& e : made) EXPECT_FALSE(inLevel(e));
  frames(1);  // the level cleans them up; the block keeps none of them alive
  for (const auto& e : made) EXPECT_TRUE(e->get_cleaned());
  std::weak_ptr<core::Entity> gone = made[0];
  made.clear();
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(traced("double-clean"), 0u);
}

TEST_F(SpawnBlockTest, ALevelReloadTakesTheSpawnsAway) {
  auto spawn = spawner();
  auto a = place(owner, 1, 0, 0);
  for (int i = 0; i < 3; ++i) spawn->evaluate(a, 0, 0, std::nullopt, nullptr);
  std::vector<std::weak_ptr<core::Entity>> made(spawn->spawned.begin(), spawn->spawned.end());
  RunState::mode = RunState::BUILD_MODE;
  world->set_level(level);
  level->processEntityList(10);
  EXPECT_TRUE(spawn->spawned.empty());
  for (const auto& ref : made) {
    const auto e = ref.lock();
    EXPECT_TRUE(!e || !inLevel(e));
  }
}

TEST_F(SpawnBlockTest, AMissingClassIsTracedAndLookedUpAgainOnEverySignal) {
  // No "entityClassId" in the record: refused while the block is built, and again on each signal.
  auto spawn = spawner(Dynamic::record({{"spawnX", 1}}));
  ASSERT_TRUE(spawn);
  EXPECT_EQ(traced("ERROR: attempt to set entityClassId to 0"), 1u);
  auto a = place(owner, 1, 0, 0);
  spawn->evaluate(a, 0, 0, std::nullopt, nullptr);
  EXPECT_EQ(traced("Attempt to fixup missing EntityClass Spawner.."), 1u);
  EXPECT_EQ(traced("ERROR: attempt to set entityClassId to 0"), 2u);
  EXPECT_EQ(traced("no entity class to spawn"), 1u);
  EXPECT_TRUE(probe->log.empty());
  EXPECT_TRUE(spawn->spawned.empty());

  // A class the library does not know yet shows "none" until it arrives.
  auto later = spawner(Dynamic::record({{"entityClassId", 42}}));
  EXPECT_EQ(traced("WARN: no spawn class found (possibly from load order)"), 1u);
  EXPECT_EQ(later->get_status(), std::optional<std::string>("none"));
  makeClass(42, "Late");
  later->evaluate(a, 0, 0, std::nullopt, nullptr);
  EXPECT_EQ(traced("Spawn class fixup SUCCESS!"), 1u);
  EXPECT_EQ(later->spawned.size(), 1u);
  EXPECT_EQ(later->data().field("entityClassId").toInt(), 42);
}

}  // namespace
