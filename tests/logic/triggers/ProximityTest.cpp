// The distance and physics Proximity triggers: which targets are in range, which of them fire by mode, how
// often, and what a saved record restores.
#include <gtest/gtest.h>

#include "base/RunEditor.hpp"
#include "logic/triggers/Proximity.hpp"
#include "logic/triggers/ProximityNape.hpp"
#include "sim/CollisionMerger.hpp"
#include "support/ScopedPort.hpp"
#include "TriggerLevel.hpp"

namespace {

using logic::triggers::Proximity;
using logic::triggers::ProximityNape;
using platform::Dynamic;

class ProximityTest : public trigger_level::TriggerLevel {
 protected:
  void SetUp() override {
    TriggerLevel::SetUp();
    seeker = makeClass(1, "Seeker");
    prey = makeClass(2, "Prey");
    kid = makeClass(3, "Kid", false, prey);
  }
  Dynamic mode(const char* which, Dynamic extra = Dynamic::object()) {
    Dynamic record = Dynamic::record({{"targetClassId", 2}, {"threshold", 32}, {"once", false},
                                      {"firstObject", false}, {"nearestOnly", false}, {"allObjects", false}});
    record.setField(which, true);
    for (const auto& key : extra.fields()) record.setField(key, extra.field(key));
    return record;
  }
  std::shared_ptr<core::EntityClass> seeker, prey, kid;
};

TEST_F(ProximityTest, ATargetFiresBelowTheThresholdPlusHalfACell) {
  auto near = block<Proximity>("logic.triggers.Proximity", seeker, mode("firstObject"));
  ASSERT_TRUE(near);
  auto me = place(seeker, 1, 0, 0);
  auto far = place(prey, 10, 48, 0);
  frames(1);
  EXPECT_TRUE(probe->log.empty());  // 48 px: not below 32 + 16
  far->displayPos = math::Vector2D(47.5, 0);
  frames(1);
  // The distance follows the picture; the values sent are the body's place, built at 48 + 16.
  EXPECT_EQ(probe->log, (std::vector<std::string>{"0:64", "1:16"}));
  (void)me;
}

TEST_F(ProximityTest, TheModePicksTheFirstTheNearestOrAllInListOrder) {
  struct Case {
    const char* mode;
    std::vector<std::string> log;
  };
  for (const auto& c : {Case{"firstObject", {"0:56", "1:16"}}, Case{"nearestOnly", {"0:46", "1:16"}},
                        Case{"allObjects", {"0:56", "1:16", "0:46", "1:16"}}}) {
    SCOPED_TRACE(c.mode);
    auto near = block<Proximity>("logic.triggers.Proximity", seeker, mode(c.mode));
    auto me = place(seeker, 1, 0, 0);
    auto a = place(prey, 10, 40, 0);   // in list order first, 40 px away
    auto b = place(kid, 11, 30, 0);    // a subclass, nearer
    auto c2 = place(prey, 12, 200, 0); // out of range
    logic::Node::resetAll(false);
    frames(1);
    EXPECT_EQ(probe->log, c.log);
    near->cleanup();
    for (const auto& e : {me, a, b, c2}) level->despawn(e);
    level->removeEntity(me);
    seeker->triggers.clear();
  }
}

TEST_F(ProximityTest, ItsOwnClassIncludesTheEntityItselfWhichNeverReports) {
  auto own = block<Proximity>("logic.triggers.Proximity", seeker,
                              mode("firstObject", Dynamic::record({{"targetClassId", 1}})));
  place(seeker, 1, 0, 0);
  place(seeker, 2, 20, 0);
  logic::Node::resetAll(false);
  frames(1);
  // Entity 1 meets itself first: nothing; entity 2 finds entity 1 first.
  EXPECT_EQ(probe->entities, (std::vector<std::int32_t>{2, 2}));
  (void)own;
}

TEST_F(ProximityTest, OnceFiresUntilTheNextResetAndADelaySpacesTheFirings) {
  auto once = block<Proximity>("logic.triggers.Proximity", seeker, mode("firstObject", Dynamic::record({{"once", true}})));
  place(seeker, 1, 0, 0);
  place(prey, 10, 10, 0);
  frames(3);
  EXPECT_EQ(probe->log.size(), 2u);
  logic::Node::resetAll(false);
  frames(3);
  EXPECT_EQ(probe->log.size(), 4u);

  once->once = false;
  once->delay = 3;
  logic::Node::resetAll(false);
  std::vector<std::int32_t> fired;
  const std::int32_t start = game::World::frame + 1;
  for (int i = 0; i < 7; ++i) {
    probe->log.clear();
    frames(1);
    if (!probe->log.empty()) fired.push_back(game::World::frame - start);
  }
  EXPECT_EQ(fired, (std::vector<std::int32_t>{0, 3, 6}));
}

TEST_F(ProximityTest, SpawnedTargetsJoinAndDespawnedOnesLeave) {
  block<Proximity>("logic.triggers.Proximity", seeker, mode("allObjects"));
  place(seeker, 1, 0, 0);
  logic::Node::resetAll(false);
  frames(1);
  EXPECT_TRUE(probe->log.empty());
  auto spawned = place(kid, -5, 10, 0);
  auto carrier = place(prey, 20, 500, 0);
  carrier->attach(spawned);  // announces the spawn to its class's listeners
  frames(1);
  EXPECT_EQ(probe->log.size(), 2u);
  level->despawn(spawned);
  probe->log.clear();
  frames(1);
  EXPECT_TRUE(probe->log.empty());
}

TEST_F(ProximityTest, RecordsRestoreTheEntityTargetOverTheClassAndAMissingMode) {
  for (const char* path : {"logic.triggers.Proximity", "logic.triggers.ProximityNape"}) {
    SCOPED_TRACE(path);
    trace.clear();
    auto both = logic::Node::create(path, seeker, Dynamic::record({{"targetEntityId", 7}, {"targetClassId", 2}}));
    auto* block = dynamic_cast<logic::triggers::ProximityBase*>(both.get());
    ASSERT_TRUE(block);
    EXPECT_EQ(block->get_targetEntityId(), 7);
    EXPECT_EQ(block->get_targetClassId(), 2);
    EXPECT_EQ(block->get_status(), "Prey");
    EXPECT_TRUE(block->firstObject);
    EXPECT_EQ(traced("Missing Prox state - default to firstObject"), 1u);
    // The clean-up hides the editor's proximity outline.
    struct Outline : IRunEditor {
      std::vector<std::int32_t> sizes;
      void setProximitySize(std::int32_t size) override { sizes.push_back(size); }
    };
    const auto outline = std::make_shared<Outline>();
    const testsupport::ScopedPort<EditHooks> editor(outline);
    block->cleanup();
    EXPECT_EQ(outline->sizes, std::vector<std::int32_t>{0});
  }
  EXPECT_TRUE(sim::CollisionMerger::blacklistedEntityIds.contains(7));  // the physics block's target keeps a body
}

// The physics block asks the space: bodies overlapping (or inside) a circle or square around the entity.
TEST_F(ProximityTest, ThePhysicsBlockFindsBodiesInItsCircleOrSquare) {
  struct Case {
    const char* name;
    std::int32_t shape;
    bool contains;
    double x, y;  // the target's picture corner; the seeker's centre is at (16, 16)
    bool found;
  };
  const Case cases[] = {
      {"circle touches an edge 31 px away", ProximityNape::CIRCLE_PROXIMITY, false, 47, 0, true},
      {"circle misses an edge 33 px away", ProximityNape::CIRCLE_PROXIMITY, false, 49, 0, false},
      {"circle does not hold a body it touches", ProximityNape::CIRCLE_PROXIMITY, true, 30, 0, false},
      {"circle holds a body well inside", ProximityNape::CIRCLE_PROXIMITY, true, 0, 0, true},
      {"circle misses a corner", ProximityNape::CIRCLE_PROXIMITY, false, 44, 44, false},
      {"square catches that corner", ProximityNape::BOX_PROXIMITY, false, 44, 44, true},
      {"unknown shape finds nothing", 7, false, 0, 0, false},
  };
  std::int32_t id = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto query = block<ProximityNape>(
        "logic.triggers.ProximityNape", seeker,
        mode("firstObject", Dynamic::record({{"shape", c.shape}, {"contains", c.contains}, {"threshold", 32}})));
    auto me = place(seeker, 1, 0, 0);
    auto target = place(prey, ++id, c.x, c.y);
    if (c.contains) target->entityClass->get_image()->bounds = {0, 0, 32, 32};
    frames(1);
    EXPECT_EQ(probe->log.size(), c.found ? 2u : 0u);
    query->cleanup();
    seeker->triggers.clear();
    level->despawn(me);
    level->despawn(target);
  }
  EXPECT_EQ(traced("ERROR - unknown proximity shape found:7"), 1u);
}

TEST_F(ProximityTest, ThePhysicsBlockSkipsItselfAndATargetEntityFiresWhateverTheMode) {
  // Own class as target, all mode: the entity's own body is found and reports nothing; the other fires.
  block<ProximityNape>("logic.triggers.ProximityNape", seeker,
                       mode("allObjects", Dynamic::record({{"targetClassId", 1}})));
  place(seeker, 1, 0, 0);
  place(seeker, 2, 200, 0);
  place(seeker, 3, 20, 0);
  frames(1);
  EXPECT_EQ(probe->entities, (std::vector<std::int32_t>{1, 1, 3, 3}));

  // A target entity: the first matching body fires, entities of the class match too.
  seeker->triggers.clear();
  auto pick = block<ProximityNape>("logic.triggers.ProximityNape", seeker,
                                   mode("nearestOnly", Dynamic::record({{"targetClassId", 2}, {"targetEntityId", 11}})));
  place(prey, 10, 200, 10);
  place(prey, 11, 220, 10);
  probe->log.clear();
  probe->entities.clear();
  frames(1);
  // Entity 2 at (200, 0) finds prey 10 first in joining order.
  EXPECT_EQ(probe->entities, (std::vector<std::int32_t>{2, 2}));
  EXPECT_EQ(probe->log.front(), "0:216");
  (void)pick;
}

}  // namespace
