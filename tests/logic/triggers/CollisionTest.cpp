// The Collision trigger on real physics: listeners in the level's space record contacts as they begin, the
// block fires "hit" from the records during its entity's think, by target, side and delay.
#include <gtest/gtest.h>

#include "logic/triggers/Collision.hpp"
#include "platform/physics/Polygon.hpp"
#include "sim/BodyBuilder.hpp"
#include "sim/CollisionMerger.hpp"
#include "support/EntitySupport.hpp"
#include "TriggerLevel.hpp"

namespace {

using logic::triggers::Collision;
using platform::Dynamic;

struct Target {
  const char* name;
  bool floorHasParent;
  std::int32_t targetClassId;
  std::int32_t targetEntityId;
  std::size_t hits;
};

class CollisionTargets : public trigger_level::TriggerLevel, public ::testing::WithParamInterface<Target> {};

// A crate falls onto a floor and rests on it for two seconds. Classes: 1 Ground, 2 Floor (child of Ground in
// some rows), 3 Crate (the block's), 4 Tile (child of Floor); the floor is entity 20.
TEST_P(CollisionTargets, ARestingContactFiresOnceForEachClassOfTheOtherThatIsWatched) {
  const Target& c = GetParam();
  auto ground = makeClass(1, "Ground");
  auto floor = makeClass(2, "Floor", false, c.floorHasParent ? ground : nullptr);
  makeClass(4, "Tile", false, floor);
  auto crate = makeClass(3, "Crate", true);
  crate->gravityEnabled = true;
  auto hit = block<Collision>("logic.triggers.Collision", crate,
                              Dynamic::record({{"targetClassId", c.targetClassId},
                                               {"targetEntityId", c.targetEntityId},
                                               {"collisionFilter", Collision::ALL}}));
  ASSERT_TRUE(hit);
  place(floor, 20, 0, 40);
  place(floor, 21, 300, 40);
  auto box = place(crate, 30, 0, 0);
  logic::Node::resetAll(false);
  space()->set_gravity({0, 300});

  frames(60);
  EXPECT_EQ(probe->log.size(), c.hits);
  EXPECT_NEAR(bodyOf(box)->get_position().y, 56 - 32, 1.0);  // still resting on the floor
  for (const auto& id : probe->entities) EXPECT_EQ(id, 30);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, CollisionTargets,
    ::testing::Values(Target{"AnyRootClass", false, 0, 0, 1}, Target{"AnyClassWithAParent", true, 0, 0, 2},
                      Target{"ClassOfTheFloor", false, 2, 0, 1}, Target{"ParentOfTheFloorsClass", true, 1, 0, 1},
                      Target{"SubclassOfTheFloorsClass", false, 4, 0, 0}, Target{"TheFloorEntity", false, 2, 20, 1},
                      Target{"AnotherFloorEntity", false, 2, 21, 0}),
    [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

class CollisionTest : public trigger_level::TriggerLevel {
 protected:
  // A static pad with a Collision block filtered to `filter`, and a ball at (x, y) moving at v.
  std::shared_ptr<Collision> pad(std::int32_t filter) {
    padClass = makeClass(1, "Pad");
    ballClass = makeClass(2, "Ball", true);
    ballClass->collider = std::string(core::EntityClass::COLLIDER_CIRCLE);
    return block<Collision>("logic.triggers.Collision", padClass, Dynamic::record({{"collisionFilter", filter}}));
  }
  void ball(std::int32_t id, double x, double y, platform::physics::Vec2 v) {
    bodyOf(place(ballClass, id, x, y))->set_velocity(v);
  }
  std::shared_ptr<core::EntityClass> padClass, ballClass;
};

TEST_F(CollisionTest, WithTheTopFilterALandingFiresAndSideOrBottomTouchesDoNot) {
  ASSERT_TRUE(pad(Collision::TOP));
  // Pads 10, 11, 12 in a row far apart; a ball lands on the first, hits the second's side, the third's bottom.
  place(padClass, 10, 0, 100);
  place(padClass, 11, 300, 100);
  place(padClass, 12, 600, 100);
  ball(20, 0, 40, {0, 200});
  ball(21, 240, 100, {200, 0});
  ball(22, 600, 160, {0, -200});
  logic::Node::resetAll(false);
  frames(30);
  EXPECT_EQ(probe->entities, (std::vector<std::int32_t>{10}));
}

// Side bits straight from contact records: which side the other entity lies on, by the contact's axis.
TEST_F(CollisionTest, TheSideComesFromTheAxisAndTheOriginsAndTiesGoRightOrBottom) {
  auto hit = pad(Collision::ALL);
  ASSERT_TRUE(hit);
  auto own = testsupport::entityOf(padClass, 1);
  struct Case {
    std::int32_t filter, contactClass;
    double dx, dy;  // the other entity's place relative to the own one
    bool fires;
  };
  const Case cases[] = {{Collision::RIGHT, 2, 10, 0, true},   {Collision::LEFT, 2, 10, 0, false},
                        {Collision::LEFT, 4, -10, 0, true},   {Collision::RIGHT, 4, 0, 0, true},
                        {Collision::LEFT, 2, 0, 0, false},    {Collision::TOP, 1, 0, -10, true},
                        {Collision::TOP, 3, 0, 10, false},    {Collision::BOTTOM, 1, 0, 0, true},
                        {Collision::TOP, 2, 0, -10, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.filter) + " class " + std::to_string(c.contactClass) + " at " +
                 std::to_string(c.dx) + "," + std::to_string(c.dy));
    hit->set_collisionFilter(c.filter);
    auto other = testsupport::entityOf(ballClass, 2);
    other->displayPos = math::Vector2D(c.dx, c.dy);
    probe->log.clear();
    own->collide(other, c.contactClass);
    hit->trigger(own, 0);
    own->clearCollisions();
    EXPECT_EQ(probe->log.size(), c.fires ? 1u : 0u);
  }
}

TEST_F(CollisionTest, TheDelayGateCountsFromTheLastPassOnly) {
  auto hit = pad(Collision::ALL);
  hit->delay = 30;
  auto own = testsupport::entityOf(padClass, -4);
  auto other = testsupport::entityOf(ballClass, 2);
  std::vector<std::int32_t> fired;
  for (std::int32_t frame : {0, 1, 29, 30, 31, 59, 60}) {
    game::World::frame = frame;
    probe->log.clear();
    own->collide(other, 1);
    hit->trigger(own, 0);
    own->clearCollisions();
    if (!probe->log.empty()) fired.push_back(frame);
  }
  EXPECT_EQ(fired, (std::vector<std::int32_t>{0, 30, 60}));
  // A spawned entity's record goes when it does.
  EXPECT_EQ(hit->states.count(own), 1u);
  own->cleanup();
  EXPECT_EQ(hit->states.count(own), 0u);
}

TEST_F(CollisionTest, ACleanedUpBlockTakesItsListenersOutOfTheSpace) {
  auto hit = pad(Collision::ALL);
  place(padClass, 10, 0, 100);
  const std::size_t before = space()->get_listeners().size();
  logic::Node::resetAll(false);
  logic::Node::resetAll(false);  // rebuilt, not added twice
  EXPECT_EQ(space()->get_listeners().size(), before + 1);
  hit->cleanup();
  EXPECT_EQ(space()->get_listeners().size(), before);
  ball(20, 0, 40, {0, 200});
  frames(30);
  EXPECT_TRUE(probe->log.empty());
}

TEST_F(CollisionTest, AContactWithABodyThatHoldsNoEntityIsTracedAndSkipped) {
  pad(Collision::TOP);
  auto own = place(padClass, 10, 0, 100);
  auto stray = std::make_shared<platform::physics::Body>(platform::physics::BodyType::DYNAMIC,
                                                         platform::physics::Vec2{16, 70});
  stray->addShape(std::make_shared<platform::physics::Polygon>(platform::physics::Polygon::box(10, 10)));
  stray->get_cbTypes().add(sim::BodyBuilder::collisionAny());
  stray->set_velocity({0, 200});
  stray->set_space(space());
  logic::Node::resetAll(false);
  frames(20);
  EXPECT_GE(traced("onCollide called on cleaned object, reject"), 1u);
  EXPECT_TRUE(probe->log.empty());
  EXPECT_FALSE(own->hasCollisions);
}

TEST_F(CollisionTest, TheStatusNamesTheTargetAndAnEntityNeedsAClass) {
  auto hit = pad(Collision::ALL);
  place(ballClass, 20, 0, 0)->name = "Bouncy";
  EXPECT_EQ(hit->get_status(), "Any");
  hit->set_targetEntityId(20);
  EXPECT_EQ(hit->get_targetEntityId(), 0);  // no class: any entity
  EXPECT_FALSE(hit->collideWithEntity);
  hit->set_targetClassId(2);
  EXPECT_EQ(hit->get_status(), "Ball");
  hit->set_targetEntityId(20);
  EXPECT_TRUE(hit->collideWithEntity);
  EXPECT_EQ(hit->get_status(), "Bouncy");
  EXPECT_TRUE(sim::CollisionMerger::blacklistedEntityIds.contains(20));
}

}  // namespace
