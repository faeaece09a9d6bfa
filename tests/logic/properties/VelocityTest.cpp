// The Velocity block on a real body: "x" and "y" set one component each, "forward" both along the way the
// entity faces, in units of 27.3 pixels per second; every signal passes on through its own index.
#include <gtest/gtest.h>

#include <cmath>

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/IPhysics.hpp"
#include "core/NapePhysics.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "logic/support/TestBlocks.hpp"
#include "platform/physics/Space.hpp"
#include "platform/system/Trace.hpp"
#include "sim/NapeSim.hpp"
#include "support/EntitySupport.hpp"

namespace {

using testblocks::Recorder;

class VelocityTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    graph.cls->set_moves(true);
    velocity = graph.add("logic.properties.Physics");
    recorder = graph.recorder();
    for (std::size_t i = 0; i < 3; ++i) testblocks::Graph::link(velocity, i, recorder, i % 2);
    entity = testsupport::entityOf(graph.cls, 1);
    entity->rebuildPhysics(sim);
    ASSERT_TRUE(entity->physics);
  }
  math::Vector2D speed() const {
    math::Vector2D v;
    entity->physics->getLinearVelocity(v);
    return v;
  }

  testblocks::Graph graph;
  logic::NodePtr velocity;
  std::shared_ptr<Recorder> recorder;
  std::shared_ptr<sim::NapeSim> sim = std::make_shared<sim::NapeSim>();
  std::shared_ptr<core::Entity> entity;
};

TEST_F(VelocityTest, XAndYSetOneComponentAndTheBodyMoves) {
  EXPECT_EQ(velocity->name, "Velocity");
  EXPECT_TRUE(velocity->get_active());
  EXPECT_TRUE(graph.cls->disjoin);

  velocity->evaluate(entity, 0, 2.0, std::nullopt, nullptr);
  velocity->evaluate(entity, 1, -1.0, std::nullopt, nullptr);
  EXPECT_NEAR(speed().x, 2, 1e-9);
  EXPECT_NEAR(speed().y, -1, 1e-9);
  const double x0 = entity->physics->get_fastPos().x;
  sim->space->step(1.0 / 30);
  // One step of 1/30 s at 2 × 27.3 px/s (less the space's drag).
  EXPECT_NEAR(entity->physics->get_fastPos().x - x0, 2 * core::NapePhysics::FORCE_SCALE / 30, 0.2);

  // No number counts as 0: the body stops across and keeps its vertical speed.
  velocity->evaluate(entity, 0, std::nullopt, std::nullopt, nullptr);
  EXPECT_EQ(speed().x, 0);
  EXPECT_LT(speed().y, -0.5);
}

TEST_F(VelocityTest, ForwardFollowsTheEntitysFacing) {
  velocity->evaluate(entity, 2, 100.0, std::nullopt, nullptr);
  EXPECT_NEAR(speed().x, 100, 1e-6);
  EXPECT_NEAR(speed().y, 0, 1e-6);
  entity->rotate(90, false, true);
  velocity->evaluate(entity, 2, 100.0, std::nullopt, nullptr);
  EXPECT_NEAR(speed().x, 0, 1e-3);
  EXPECT_NEAR(speed().y, 100, 1e-3);  // screen y grows downwards
}

TEST_F(VelocityTest, SignalsPassOnThroughTheirOwnIndexWithOrWithoutABody) {
  auto bodiless = testsupport::entityOf(graph.cls, 2);
  const auto list = platform::Dynamic::list({1, 2}).asList();
  for (const auto& e : {entity, bodiless}) {
    velocity->evaluate(e, 1, 3.0, "t", list);
    velocity->evaluate(e, 2, 4.0, std::nullopt, nullptr);
  }
  ASSERT_EQ(Recorder::hits().size(), 4u);
  EXPECT_EQ(Recorder::hits()[0].index, 1);
  EXPECT_EQ(Recorder::hits()[0].num, 3.0);
  EXPECT_EQ(Recorder::hits()[0].str, "t");
  EXPECT_EQ(Recorder::hits()[0].list, list);
  EXPECT_EQ(Recorder::hits()[1].index, 0);  // output 2 feeds the recorder's input 0
  EXPECT_EQ(Recorder::hits()[3].entity, bodiless);

  // A NaN counts as a missing number: 0, never handed to the body.
  platform::system::TraceCapture trace;
  velocity->evaluate(entity, 0, std::nan(""), std::nullopt, nullptr);
  EXPECT_FALSE(trace.contains("ERROR - tried to set Velocity to NaN!"));
  EXPECT_EQ(speed().x, 0);
}

TEST_F(VelocityTest, AClassWithoutPhysicsIsFlagged) {
  velocity->validate();
  EXPECT_FALSE(velocity->errorMessage);
  graph.cls->set_moves(false);
  graph.cls->collides = false;
  velocity->validate();
  EXPECT_EQ(velocity->errorMessage, "Objects with no physics cannot have velocity");
}

}  // namespace
