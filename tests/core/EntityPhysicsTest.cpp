// An entity's body: built through the level's simulator or left to the static collider merge, scaled by its
// collider kind; and the record of the frame's collisions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/NapePhysics.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/physics/Body.hpp"
#include "platform/physics/CbType.hpp"
#include "platform/physics/Space.hpp"
#include "sim/CollisionListenerRegistry.hpp"
#include "sim/CollisionMerger.hpp"
#include "sim/NapeSim.hpp"
#include "support/EntitySupport.hpp"

namespace {

using testsupport::entityOf;

// A simulator that notes the bodies it is asked for.
class BodyLog : public sim::ISim {
 public:
  // Records the request and builds nothing, so a physics object that a test later finds on the
  // entity was made by rebuildPhysics itself. Entity 7 with both flags set is logged as "7
  // collides solid".
  void addBody(const std::shared_ptr<core::Entity>& entity, bool collides, bool solid) override {
    calls.push_back(std::to_string(entity->get_id()) + (collides ? " collides" : " passes") +
                    (solid ? " solid" : " soft"));
  }
  void destroyPhysics(const std::shared_ptr<core::IPhysics>&) override { calls.push_back("destroy"); }
  std::shared_ptr<sim::CollisionMerger> get_collisionMerger() const override { return merger; }
  std::vector<std::string> calls;
  // A real merger, not a log: whether a wall is merged is decided by the production code, while
  // requests for bodies are merely noted.
  std::shared_ptr<sim::CollisionMerger> merger = std::make_shared<sim::CollisionMerger>();
};

// A physics object that notes the scale it is given.
class ScaleLog : public core::NapePhysics {
 public:
  // The override below does not call the base, so no shape is resized. It returns true as if the
  // scale had been applied.
  ScaleLog() : NapePhysics(0, 0) {}
  bool scale(double x, double y) override {
    sx = x;
    sy = y;
    return true;
  }
  double sx = 0, sy = 0;
};

class EntityPhysicsTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // With 32-pixel cells, walls placed at x 0 and 32 fall in columns 0 and 1, side by side.
    RunState::setCellSize(32);
  }
  // A class of static solid rectangles, the kind the merger joins.
  static std::shared_ptr<core::EntityClass> wallClass(std::int32_t id = 1) {
    auto cls = core::EntityClass::create(id);
    cls->collider = std::string(core::EntityClass::COLLIDER_RECTANGLE);
    cls->solid = true;
    cls->collides = true;
    return cls;
  }
};

TEST_F(EntityPhysicsTest, StoredStaticSolidRectanglesJoinTheMergedCollider) {
  struct Case {
    std::int32_t id;
    bool blacklisted;
    bool disjoin;
    bool merged;
  };
  // The first row is the plain case: a positive id, not blacklisted, not disjoined. Each other row
  // changes one of these and must end with a body of its own; an id of 0 counts as not stored,
  // just like -3.
  for (const auto& c : std::vector<Case>{{7, false, false, true},
                                         {0, false, false, false},
                                         {-3, false, false, false},
                                         {7, true, false, false},
                                         {7, false, true, false}}) {
    SCOPED_TRACE(std::to_string(c.id) + (c.blacklisted ? " blacklisted" : "") + (c.disjoin ? " disjoined" : ""));
    // The blacklist is static and outlives each case. Without this clearing, id 7 from the fourth
    // row would still be listed in the fifth, which would then pass without testing disjoin at
    // all.
    sim::CollisionMerger::blacklistedEntityIds.clear();
    if (c.blacklisted) sim::CollisionMerger::blacklistedEntityIds.insert(c.id);
    auto cls = wallClass();
    cls->disjoin = c.disjoin;
    auto entity = entityOf(cls, c.id);
    auto sim = std::make_shared<BodyLog>();
    entity->rebuildPhysics(sim);
    EXPECT_EQ(sim->merger->has(entity), c.merged);
    // The two outcomes exclude each other: a merged wall has no physics object and asks the
    // simulator for nothing, while an unmerged one has an object and exactly one addBody call.
    EXPECT_EQ(entity->physics == nullptr, c.merged);
    EXPECT_EQ(sim->calls.size(), c.merged ? 0u : 1u);
  }
}

TEST_F(EntityPhysicsTest, MergedWallsShareOneStaticBody) {
  auto cls = wallClass();
  auto sim = std::make_shared<sim::NapeSim>();
  auto a = core::Entity::create(cls, 0, 0, nullptr, 1);
  auto b = core::Entity::create(cls, 32, 0, nullptr, 1);
  auto gone = core::Entity::create(cls, 64, 0, nullptr, 1);
  // The ids 1, 2 and 3 must be given before rebuildPhysics, since an entity with id 0 is not taken
  // into the merge.
  for (std::int32_t id = 1; const auto& e : {a, b, gone}) {
    e->set_id(id++);
    e->rebuildPhysics(sim);
  }
  // Cleaned after it joined but before the boxes are built. It has to leave the merger here, or
  // the box would be 96 wide instead of 64 and three entities would remain.
  gone->cleanup();
  sim->collisionMerger->buildColliders(sim->space);
  const auto& merger = *sim->collisionMerger;
  ASSERT_TRUE(merger.rectTuples);
  ASSERT_EQ(merger.rectTuples->size(), 1u);  // side by side: one box, standing for the left one
  const auto& record = merger.rectTuples->front();
  EXPECT_EQ(record.entity, a);
  ASSERT_TRUE(record.body);
  EXPECT_EQ(record.body->get_space(), sim->space);
  EXPECT_EQ(merger.entities.size(), 2u);
  const auto box = record.body->get_bounds();
  // The image's bounds are relative to the placement, so the left edge of the box is the sum of
  // the two. The right edge comes from the second wall: 32 + 32 = 64.
  EXPECT_NEAR(box.x, a->displayPos.x + cls->get_image()->bounds.x, 1e-9);
  EXPECT_NEAR(box.width, 64, 1e-9);
}

TEST_F(EntityPhysicsTest, LeavingTheMergeAndLosingTheBody) {
  auto cls = wallClass();
  auto entity = entityOf(cls, 7);
  auto sim = std::make_shared<BodyLog>();
  entity->rebuildPhysics(sim);
  ASSERT_TRUE(sim->merger->has(entity));
  // The entity is still in the merge when its class changes, so the rebuild has to take it out as
  // well as make a body; otherwise the wall would exist twice.
  cls->set_moves(true);  // a mover keeps a body of its own
  entity->rebuildPhysics(sim);
  EXPECT_FALSE(sim->merger->has(entity));
  ASSERT_TRUE(entity->physics);
  cls->set_moves(false);
  cls->collides = false;  // neither moves nor collides: no body at all
  entity->rebuildPhysics(sim);
  EXPECT_FALSE(entity->physics);
  // The first rebuild merged the wall and so logged nothing, the second asked for a body, and the
  // third destroyed it. Leaving the merge makes no call on the simulator.
  EXPECT_EQ(sim->calls, (std::vector<std::string>{"7 collides solid", "destroy"}));
}

TEST_F(EntityPhysicsTest, AttachedEntityAlwaysGetsAPassiveBody) {
  auto cls = core::EntityClass::create(1);
  cls->collides = false;
  auto holder = entityOf(cls, 1);
  auto rider = entityOf(cls, 2);
  // Holder and rider share one class that neither moves nor collides, so this link is the only
  // thing that can earn the rider a body. The body asked for is neither colliding nor solid.
  rider->attachedTo = holder;
  auto sim = std::make_shared<BodyLog>();
  holder->rebuildPhysics(sim);
  rider->rebuildPhysics(sim);
  EXPECT_FALSE(holder->physics);
  EXPECT_TRUE(rider->physics);
  EXPECT_EQ(sim->calls, (std::vector<std::string>{"2 passes soft"}));
}

TEST_F(EntityPhysicsTest, DisjoinIsInheritedFromAnyAncestor) {
  auto grandparent = core::EntityClass::create(1);
  auto parent = core::EntityClass::create(2);
  auto cls = wallClass(3);
  parent->parent = grandparent;
  cls->parent = parent;
  // Set two levels above the entity's class. Without it, id 7 of a wall class would be merged, as
  // in the first row of the stored-walls test.
  grandparent->disjoin = true;
  auto entity = entityOf(cls, 7);
  auto sim = std::make_shared<BodyLog>();
  entity->rebuildPhysics(sim);
  // The inherited value is written onto the entity's own class, but the parent in between is left
  // as it was. Code that reads disjoin directly from a class may therefore see false although an
  // ancestor sets it.
  EXPECT_TRUE(cls->disjoin);
  EXPECT_FALSE(parent->disjoin);
  EXPECT_TRUE(entity->physics);
}

// A round shape cannot be stretched along one axis, so capsule and circle take the x factor for
// both: (2, 0.5) becomes (2, 2). A rectangle keeps both factors.
TEST_F(EntityPhysicsTest, RoundCollidersScaleEvenly) {
  for (const auto& [collider, sx, sy] :
       std::vector<std::tuple<std::string, double, double>>{{"capsule", 2, 2}, {"circle", 2, 2}, {"rectangle", 2, 0.5}}) {
    auto cls = core::EntityClass::create(1);
    cls->collider = collider;
    auto entity = entityOf(cls);
    auto probe = std::make_shared<ScaleLog>();
    entity->physics = probe;
    entity->currentScale = math::Vector2D(2, 0.5);
    entity->updatePhysicsScale();
    EXPECT_EQ(probe->sx, sx) << collider;
    EXPECT_EQ(probe->sy, sy) << collider;
  }
}

TEST_F(EntityPhysicsTest, BodyJoinsTheSpaceWithItsPendingCallbackType) {
  auto cls = core::EntityClass::create(1);
  cls->set_moves(true);
  auto entity = core::Entity::create(cls, 64, 32, cls->get_image()->clone(), 1);
  entity->set_id(-4);
  // Registered while there is no body yet, so rebuildPhysics has to look the type up by the
  // entity's id and add it to the body it makes. If it did not, listeners for this entity would
  // miss its collisions.
  auto type = sim::CollisionListenerRegistry::get_instance()->registerEntityId(-4);
  auto sim = std::make_shared<sim::NapeSim>();
  entity->rebuildPhysics(sim);
  auto nape = std::dynamic_pointer_cast<core::NapePhysics>(entity->physics);
  ASSERT_TRUE(nape && nape->body);
  EXPECT_EQ(nape->body->get_space(), sim->space);
  EXPECT_TRUE(nape->body->get_cbTypes().has(type));
  const auto& centre = entity->get_image()->boundCenter;
  // The body sits at the centre of the image's bounds, not at the placement point, hence 64 plus
  // the centre offset.
  EXPECT_EQ(entity->get_origin().x, 64 + centre.x);  // a mover is where its body is
  EXPECT_EQ(entity->get_origin().y, 32 + centre.y);

  entity->rotate(30, false, true);
  EXPECT_NEAR(entity->get_rot(), 30, 1e-9);
  // Only the body's place in the space ends here. The local pointer keeps the physics object
  // alive, and its body can still be read.
  sim->destroyPhysics(entity->physics);
  EXPECT_TRUE(nape->destroyed);
  EXPECT_FALSE(nape->body->get_space());
}

TEST_F(EntityPhysicsTest, ResetRebuildsTheBodyUnlessAskedNotTo) {
  auto world = game::World::get_instance();
  auto level = game::Level::create(platform::Dynamic::record({{"id", 3}, {"name", "L"}}));
  world->set_level(level);
  // reset takes no simulator, so it has to find one through the world's current level.
  level->simulator = std::make_shared<sim::NapeSim>();
  auto cls = core::EntityClass::create(1);
  cls->set_moves(true);
  auto entity = entityOf(cls, -2);
  entity->reset();
  // Holding the first object keeps its address in use, so the inequality at the end cannot fail by
  // chance because a new object was allocated in the same place.
  const auto first = entity->physics;
  ASSERT_TRUE(first);
  entity->reset(false);
  EXPECT_EQ(entity->physics, first);
  entity->reset();
  EXPECT_NE(entity->physics, first);
}

TEST_F(EntityPhysicsTest, HitsAreKeptUnderTheClassAndEachAncestor) {
  auto parent = core::EntityClass::create(20);
  auto cls = core::EntityClass::create(21);
  cls->parent = parent;
  auto hit = entityOf(cls, 5);
  auto later = entityOf(parent, 6);
  auto entity = entityOf(core::EntityClass::create(30), 1);
  entity->collide(hit, 2);
  EXPECT_TRUE(entity->collidedWith(5));
  // The second argument of collide is stored under the id of the entity that was hit, not under
  // its class.
  EXPECT_EQ(entity->collisionOrdinals.at(5), 2);
  EXPECT_EQ(entity->collidedWithClass(21), hit);
  EXPECT_EQ(entity->collidedWithClass(20), hit);
  entity->collide(later, 0);  // the parent's id now names the later hit
  EXPECT_EQ(entity->collidedWithClass(20), later);
  // A hit is recorded upward only, under its own class and that class's ancestors. Class 21 is a
  // child of 20, so the later hit leaves its entry alone.
  EXPECT_EQ(entity->collidedWithClass(21), hit);
  EXPECT_FALSE(entity->collidedWithClass(30));

  entity->clearCollisions();
  EXPECT_FALSE(entity->collidedWith(5));
  EXPECT_FALSE(entity->collidedWithClass(20));
  EXPECT_FALSE(entity->hasCollisions);
  // The link is weak, so remembering the last hit does not keep that entity alive; a caller has to
  // lock it and check the result.
  EXPECT_EQ(entity->lastCollision.lock(), later);  // kept through the clearing
}

}  // namespace
