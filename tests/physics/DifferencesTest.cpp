// Pins the places where this layer knowingly behaves unlike the engine the game was first made with (the list is
// in Space.hpp).
#include <gtest/gtest.h>

#include <cmath>

#include "Fixtures.hpp"
#include "platform/physics/PhysicsError.hpp"

using namespace physics_test;

namespace {

struct World : ::testing::Test {
  std::shared_ptr<Space> space = std::make_shared<Space>(Vec2{0, 300});

  // Puts a 10 px box on a tilted ramp 20 px thick, both of material m. Half of each height makes
  // 15, so 15.2 along the ramp's normal starts the box 0.2 px clear of the surface at any angle.
  std::shared_ptr<Body> slope(double degrees, const std::shared_ptr<Material>& m) {
    auto ramp = std::make_shared<Body>(BodyType::STATIC);
    ramp->addShape(std::make_shared<Polygon>(Polygon::box(600, 20), m));
    ramp->set_rotation(degrees * M_PI / 180);
    ramp->set_space(space);
    auto box = std::make_shared<Body>(BodyType::DYNAMIC, Vec2{0, -1}.rotated(degrees * M_PI / 180) * 15.2);
    box->addShape(std::make_shared<Polygon>(Polygon::box(10, 10), m));
    box->set_rotation(degrees * M_PI / 180);
    box->set_space(space);
    return box;
  }
};

TEST_F(World, FrictionIsTheGeometricMeanOfDynamicFrictionsAndStaticFrictionDoesNotHold) {
  auto slippery = std::make_shared<Material>(0, 0.1, 2.0, 1, 0);
  auto box = slope(20, slippery);  // tan 20° = 0.36: a static friction of 2 would hold it
  stepFor(*space, 2);
  // With friction 0.1 the box gains about 300 · (sin 20° − 0.1 · cos 20°) = 74 px/s², some 149 px
  // in 2 s: far beyond 20, yet short of the ramp's end 300 px from its middle.
  EXPECT_GT((box->get_position() - Vec2{0, -1}.rotated(20 * M_PI / 180) * 15.2).get_length(), 20);

  auto s2 = std::make_shared<Space>(Vec2{0, 300});
  makeBox(s2, BodyType::STATIC, {0, 100}, 400, 20, std::make_shared<Material>(0, 0.25, 3, 1, 0));
  // The box's bottom is at 91 and the floor's top at 90, so they already overlap and the contact
  // begins in the single step below.
  makeBox(s2, BodyType::DYNAMIC, {0, 86}, 10, 10, std::make_shared<Material>(0, 1.0, 1, 1, 0));
  // Neither value can be a real friction, so the checks also fail if the listener is never called.
  double mixed = -1, mixedStatic = -1;
  s2->get_listeners().add(std::make_shared<InteractionListener>(
      CbEvent::BEGIN, InteractionType::COLLISION, CbType::ANY_BODY(), CbType::ANY_BODY(), [&](InteractionCallback& cb) {
        mixed = cb.get_arbiters().front().get_dynamicFriction();
        mixedStatic = cb.get_arbiters().front().get_staticFriction();
      }));
  s2->step(1.0 / 30);
  // √(0.25 · 1.0) = 0.5, where an arithmetic mean would give 0.625.
  EXPECT_DOUBLE_EQ(mixed, 0.5);
  EXPECT_DOUBLE_EQ(mixedStatic, std::sqrt(3.0));  // reported, not used by the solver
}

TEST_F(World, ElasticityIsTheMeanOfBothShapes) {
  makeBox(space, BodyType::STATIC, {0, 100}, 400, 20, std::make_shared<Material>(0.0));
  auto ball = makeBall(space, BodyType::DYNAMIC, {0, 0}, 5, std::make_shared<Material>(1.0));
  double e = -1;
  space->get_listeners().add(std::make_shared<InteractionListener>(
      CbEvent::BEGIN, InteractionType::COLLISION, CbType::ANY_BODY(), CbType::ANY_BODY(),
      [&](InteractionCallback& cb) { e = cb.get_arbiters().front().get_elasticity(); }));
  double impact = 0, rebound = 0;
  for (int i = 0; i < 60; ++i) {
    double before = ball->get_velocity().y;
    space->step(1.0 / 60);
    // Catches the first bounce only: the sign of the velocity flips within one step, and impact
    // stays nonzero afterwards.
    if (before > 0 && ball->get_velocity().y < 0 && impact == 0) {
      impact = before;
      rebound = -ball->get_velocity().y;
    }
  }
  EXPECT_DOUBLE_EQ(e, 0.5);
  ASSERT_GT(impact, 0);
  // The tolerance is wide because the speeds are sampled once a step, and gravity alone changes
  // them by 300 / 60 = 5 px/s in that time.
  EXPECT_NEAR(rebound / impact, 0.5, 0.15);
}

// The bullets start 200 px apart and close 300 px in one step, so they have swapped sides and are
// 100 px apart when it ends. With radii of 5 they do not overlap there, and no contact is found.
TEST_F(World, TwoBulletsMeetOnlyWhereTheEngineFindsThemAfterTheStep) {
  space->set_gravity({0, 0});
  auto bullet = makeBall(space, BodyType::DYNAMIC, {0, 0}, 5);
  auto other = makeBall(space, BodyType::DYNAMIC, {200, 0}, 5);
  for (auto& b : {bullet, other}) b->set_isBullet(true);
  bullet->set_velocity({4500, 0});  // 150 px a step
  other->set_velocity({-4500, 0});
  space->step(1.0 / 30);
  EXPECT_DOUBLE_EQ(bullet->get_position().x, 150);  // through each other
  EXPECT_DOUBLE_EQ(other->get_position().x, 50);
}

TEST_F(World, DragIsExponentialAndStableAtTheLargestSetting) {
  space->set_gravity({0, 0});
  auto ball = makeBall(space, BodyType::DYNAMIC, {0, -500}, 5);
  ball->set_velocity({100, 0});
  ball->set_angularVel(2);
  // A linear decay would scale the velocity by 1 − 60/30 = −1 and turn the ball round; the
  // exponential one leaves e^−2 of it, about 13.5 px/s.
  space->set_worldLinearDrag(60);
  space->set_worldAngularDrag(0.5);
  space->step(1.0 / 30);
  EXPECT_NEAR(ball->get_velocity().x, 100 * std::exp(-2.0), 1e-9);
  EXPECT_NEAR(ball->get_angularVel(), 2 * std::exp(-0.5 / 30), 1e-9);
  space->step(1.0 / 30);
  EXPECT_GT(ball->get_velocity().x, 0);  // decays, never flips sign
  EXPECT_THROW(space->set_worldLinearDrag(std::nan("")), PhysicsError);
  EXPECT_THROW(space->set_worldAngularDrag(-1), PhysicsError);
}

// Two identical stacks differ only in the last argument of step, 1 against 50. The upper box is 3
// px off centre so that its landing is not symmetrical, and the positions must match exactly, not
// nearly.
TEST_F(World, PositionIterationsAreIgnored) {
  auto other = std::make_shared<Space>(Vec2{0, 300});
  for (auto& s : {space, other}) {
    makeBox(s, BodyType::STATIC, {0, 100}, 400, 20);
    makeBox(s, BodyType::DYNAMIC, {0, 80}, 10, 10);
    makeBox(s, BodyType::DYNAMIC, {3, 60}, 10, 10);
  }
  for (int i = 0; i < 30; ++i) {
    space->step(1.0 / 30, 10, 1);
    other->step(1.0 / 30, 10, 50);
  }
  EXPECT_EQ(space->get_bodies()[2]->get_position(), other->get_bodies()[2]->get_position());
}

TEST_F(World, StaticBodiesMayMoveInsideASpace) {
  auto floor = makeBox(space, BodyType::STATIC, {0, 100}, 400, 20);
  auto box = makeBox(space, BodyType::DYNAMIC, {0, 84}, 10, 10);
  stepFor(*space, 3);
  ASSERT_TRUE(box->isSleeping());
  // Moving the floor has to wake the box resting on it, or it would stay asleep in mid-air. The
  // new top is at 140, which puts the centre of the 10 px box at 135.
  floor->set_position({0, 150});
  EXPECT_FALSE(box->isSleeping());
  stepFor(*space, 2);
  EXPECT_NEAR(box->get_position().y, 135, 0.5);
}

TEST_F(World, UnequalScalingKeepsACircleRound) {
  auto body = std::make_shared<Body>();
  auto circle = std::make_shared<Circle>(4, Vec2{1, 1});
  body->addShape(circle);
  body->scaleShapes(4, 1);
  // The radius grows by √(4 · 1) = 2, which gives the circle the area the stretched ellipse would
  // have. Its centre is still scaled on each axis by itself.
  EXPECT_DOUBLE_EQ(circle->get_radius(), 8);
  EXPECT_EQ(circle->get_localCOM(), (Vec2{4, 1}));
}

TEST_F(World, RunawaySpeedsAreClamped) {
  space->set_gravity({0, 0});
  // The tiny density makes the mass so small that both impulses ask for speeds far beyond the
  // limits of 1e7 and 1e5 checked below.
  auto ball = makeBall(space, BodyType::DYNAMIC, {0, 0}, 1, std::make_shared<Material>(0, 1, 2, 1e-9));
  ball->applyImpulse({1e14, 0});
  ball->applyAngularImpulse(1e14);
  space->step(1.0 / 30);
  EXPECT_DOUBLE_EQ(ball->get_velocity().x, 1e7);
  EXPECT_DOUBLE_EQ(ball->get_angularVel(), 1e5);
  EXPECT_TRUE(ball->get_position().isFinite());
}

// A slow body floating free must stay awake, or its drift would stop: 0.5 px/s for 3 s has to add
// up to the full 1.5 px. A body at rest may sleep even though it touches nothing.
TEST_F(World, OnlyBodiesTouchingSomethingSleepAtLowSpeed) {
  space->set_gravity({0, 0});
  auto drifting = makeBall(space, BodyType::DYNAMIC, {0, 0}, 5);
  auto still = makeBall(space, BodyType::DYNAMIC, {100, 0}, 5);
  drifting->set_velocity({0.5, 0});
  stepFor(*space, 3);
  EXPECT_FALSE(drifting->isSleeping());
  EXPECT_NEAR(drifting->get_position().x, 1.5, 1e-6);
  EXPECT_TRUE(still->isSleeping());
}

}  // namespace
