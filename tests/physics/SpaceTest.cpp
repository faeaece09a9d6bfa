/*
 * Drives bodies through a space with gravity 300 towards positive y and checks motion, sleeping,
 * impulses, type changes and refused calls. The tests share a fixture that builds a fresh space
 * and a static floor for each of them, so nothing carries over from one to the next. Most follow
 * the same path: place a body, step the space, then compare its state with values from simple
 * kinematics. Tests about waking first let the box settle and assert that it sleeps, since the
 * later checks would prove nothing on a body that is already awake.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Fixtures.hpp"
#include "platform/physics/PhysicsError.hpp"

using namespace physics_test;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The space is declared before the floor because members are initialised in that order and the
// floor is built into the space. The floor's top is at y 90 and it spans x -200 to 200. It is also
// the first body in the space's list, which the tests that count or index bodies rely on.
struct Floor : ::testing::Test {
  std::shared_ptr<Space> space = std::make_shared<Space>(Vec2{0, 300});
  std::shared_ptr<Body> floor = makeBox(space, BodyType::STATIC, {0, 100}, 400, 20);
};

TEST_F(Floor, DroppedBoxComesToRestOnTheFloorAndSleeps) {
  auto box = makeBox(space, BodyType::DYNAMIC, {0, 0}, 10, 10);
  // Falling 85 px at 300 px/s² takes about 0.75 s, which leaves more than three seconds to settle
  // and fall asleep.
  stepFor(*space, 4);
  // Floor top at y 90, box half-height 5.
  EXPECT_NEAR(box->get_position().y, 85, 0.5);
  EXPECT_NEAR(box->get_position().x, 0, 0.05);
  EXPECT_NEAR(box->get_rotation(), 0, 1e-3);
  EXPECT_TRUE(box->isSleeping());
  EXPECT_EQ(box->get_velocity(), (Vec2{0, 0}));
  EXPECT_FALSE(floor->isSleeping());
}

// In one step of 0.1 s full gravity adds 300 × 0.1 = 30 px/s and half the gravitational mass adds
// 15. The balls start far above the floor and apart from each other, so no contact disturbs these
// numbers.
TEST_F(Floor, GravMassZeroFloatsAndScaleHalvesTheFall) {
  auto floating = makeBall(space, BodyType::DYNAMIC, {-100, -500}, 5);
  auto half = makeBall(space, BodyType::DYNAMIC, {100, -500}, 5);
  auto normal = makeBall(space, BodyType::DYNAMIC, {150, -500}, 5);
  floating->set_gravMass(0);
  half->set_gravMassScale(0.5);
  EXPECT_DOUBLE_EQ(half->get_gravMass(), half->get_mass() * 0.5);
  space->step(0.1);
  EXPECT_EQ(floating->get_velocity(), (Vec2{0, 0}));
  EXPECT_NEAR(half->get_velocity().y, 15, 1e-9);
  EXPECT_NEAR(normal->get_velocity().y, 30, 1e-9);
}

TEST_F(Floor, StepRefusesBadTimeWithAnEngineError) {
  for (double dt : {0.0, -1.0, kNaN, std::numeric_limits<double>::infinity()}) {
    try {
      space->step(dt);
      ADD_FAILURE() << dt;
    } catch (const PhysicsError& e) {
      EXPECT_STREQ(e.what(), "Error: deltaTime must be strictly positive");
    }
  }
  space->step(1.0 / 30);  // the space still works
  // The count is 1 because the four refused steps do not advance it.
  EXPECT_EQ(space->get_timeStamp(), 1u);
}

TEST_F(Floor, ClearEmptiesTheSpaceAndKeepsListeners) {
  auto box = makeBox(space, BodyType::DYNAMIC, {0, 0}, 10, 10);
  auto listener = std::make_shared<BodyListener>(CbEvent::SLEEP, CbType::ANY_BODY(), [](BodyCallback&) {});
  space->get_listeners().add(listener);
  space->clear();
  EXPECT_TRUE(space->get_bodies().empty());
  EXPECT_EQ(box->get_space(), nullptr);
  EXPECT_EQ(space->get_listeners().size(), 1u);
  box->set_space(space);  // a cleared space fills again
  space->step(1.0 / 30);
  EXPECT_EQ(space->get_bodies().size(), 1u);
}

TEST_F(Floor, BodiesListInJoiningOrderAndLeaveOnNullSpace) {
  auto a = makeBall(space, BodyType::DYNAMIC, {0, 0}, 2);
  auto b = makeBall(space, BodyType::DYNAMIC, {10, 0}, 2);
  ASSERT_EQ(space->get_bodies().size(), 3u);
  // Index 0 is the fixture's floor, so the first ball is at 1; once it leaves, the second ball
  // moves up into its place.
  EXPECT_EQ(space->get_bodies()[1], a);
  a->set_space(nullptr);
  EXPECT_EQ(space->get_bodies().size(), 2u);
  EXPECT_EQ(space->get_bodies()[1], b);
  EXPECT_FALSE(a->isSleeping());
}

// Writing back the current value of each property must leave the sleeper alone, so code that
// reassigns the same state every frame does not keep a body awake. A real change of velocity wakes
// it.
TEST_F(Floor, SettersWakeOnlyWhenTheValueChanges) {
  auto box = makeBox(space, BodyType::DYNAMIC, {0, 80}, 10, 10);
  stepFor(*space, 3);
  ASSERT_TRUE(box->isSleeping());
  Vec2 pos = box->get_position();
  box->set_position(pos);
  box->set_velocity(box->get_velocity());
  box->set_angularVel(box->get_angularVel());
  box->set_rotation(box->get_rotation());
  EXPECT_TRUE(box->isSleeping());
  box->set_velocity({1, 0});
  EXPECT_FALSE(box->isSleeping());
}

// As a kinematic body it keeps its velocity and ignores gravity: half a second at (20, -5) moves
// it by (10, -2.5). Becoming static zeroes the velocity and makes setting a new one an error, and
// returning to dynamic lets gravity act again.
TEST_F(Floor, TypeSwitchesKeepOrStopMotion) {
  auto body = makeBox(space, BodyType::DYNAMIC, {0, -200}, 10, 10);
  body->set_velocity({20, -5});
  body->set_angularVel(1);
  body->set_type(BodyType::KINEMATIC);
  EXPECT_EQ(body->get_velocity(), (Vec2{20, -5}));
  EXPECT_EQ(body->get_angularVel(), 1);
  space->step(0.5);
  EXPECT_NEAR(body->get_position().x, 10, 1e-9);  // no gravity on a kinematic body
  EXPECT_NEAR(body->get_position().y, -202.5, 1e-9);
  body->set_type(BodyType::STATIC);
  EXPECT_EQ(body->get_velocity(), (Vec2{0, 0}));
  EXPECT_THROW(body->set_velocity({1, 0}), PhysicsError);
  body->set_type(BodyType::DYNAMIC);
  space->step(0.1);
  EXPECT_GT(body->get_velocity().y, 0);
  EXPECT_GT(body->get_mass(), 0);
}

TEST_F(Floor, RotationIsNeverWrappedAndTurnsAboutTheOrigin) {
  auto body = std::make_shared<Body>(BodyType::DYNAMIC, Vec2{50, 60});
  body->addShape(std::make_shared<Circle>(5, Vec2{10, 0}));  // centre of mass away from the origin
  // -5π/2 is a full turn and a quarter, so the circle's offset (10, 0) becomes (0, -10) and its
  // centre lands at (50, 50), while the origin stays at (50, 60). The stored angle keeps the full
  // turn.
  body->set_rotation(-5 * M_PI / 2);
  EXPECT_EQ(body->get_rotation(), -5 * M_PI / 2);
  EXPECT_EQ(body->get_position(), (Vec2{50, 60}));
  EXPECT_NEAR(body->get_worldCOM().x, 50, 1e-9);
  EXPECT_NEAR(body->get_worldCOM().y, 50, 1e-9);
  body->set_angularVel(2 * M_PI);
  body->set_space(space);
  space->set_gravity({0, 0});
  // Two seconds at 2π per second add two whole turns, which a wrapped angle would lose. Gravity is
  // off so that the body does not reach the floor.
  stepFor(*space, 2);
  EXPECT_NEAR(body->get_rotation(), -5 * M_PI / 2 + 4 * M_PI, 1e-6);
}

TEST_F(Floor, RotationLockHoldsAgainstImpulsesAndContacts) {
  auto body = makeBox(space, BodyType::DYNAMIC, {0, 0}, 10, 10);
  body->set_allowRotation(false);
  // Applied at the box's top edge, this impulse would spin a free body; the lock reports infinite
  // inertia, so only the linear velocity changes.
  body->applyImpulse({1, 0}, Vec2{0, -5});
  body->applyAngularImpulse(100);
  EXPECT_EQ(body->get_angularVel(), 0);
  EXPECT_GT(body->get_velocity().x, 0);
  EXPECT_EQ(body->get_inertia(), std::numeric_limits<double>::infinity());
  body->set_angularVel(1);  // an explicit spin still turns it
  space->step(0.5);
  EXPECT_NEAR(body->get_rotation(), 0.5, 1e-9);
  body->set_allowRotation(true);
  body->set_angularVel(0);
  // An angular impulse equal to the inertia changes the spin by exactly 1 radian per second, which
  // shows that the finite inertia is back after unlocking.
  body->applyAngularImpulse(body->get_inertia());
  EXPECT_NEAR(body->get_angularVel(), 1, 1e-12);
}

TEST_F(Floor, ImpulsesGoThroughTheCentreOfMassAndWake) {
  auto box = makeBox(space, BodyType::DYNAMIC, {0, 80}, 10, 10);
  stepFor(*space, 3);
  ASSERT_TRUE(box->isSleeping());
  double m = box->get_mass();
  // With no point given the impulse acts through the centre of mass, so the velocity changes by
  // impulse over mass and no spin appears.
  box->applyImpulse({27.3, 0});
  EXPECT_FALSE(box->isSleeping());
  EXPECT_DOUBLE_EQ(box->get_velocity().x, 27.3 / m);
  EXPECT_EQ(box->get_angularVel(), 0);
  // A zero angular impulse still wakes a sleeper; sleepable impulses do not.
  stepFor(*space, 3);
  ASSERT_TRUE(box->isSleeping());
  // The last argument marks the impulse as sleepable, so a sleeping box stays asleep.
  box->applyImpulse({1, 0}, std::nullopt, true);
  EXPECT_TRUE(box->isSleeping());
  box->applyAngularImpulse(0);
  EXPECT_FALSE(box->isSleeping());
  // Static and kinematic bodies ignore impulses.
  floor->applyImpulse({100, 100});
  EXPECT_EQ(floor->get_velocity(), (Vec2{0, 0}));
}

// A force of ten times the mass gives 10 px/s² whatever the mass is, so one second adds 10 px/s.
// The force stays set between steps until replaced; after it is zeroed the ball keeps its speed,
// as gravity is off.
TEST_F(Floor, PersistentForceActsEveryStep) {
  space->set_gravity({0, 0});
  auto ball = makeBall(space, BodyType::DYNAMIC, {0, -300}, 5);
  double m = ball->get_mass();
  ball->set_force({m * 10, 0});
  stepFor(*space, 1);
  EXPECT_NEAR(ball->get_velocity().x, 10, 1e-9);
  ball->set_force({0, 0});
  stepFor(*space, 1);
  EXPECT_NEAR(ball->get_velocity().x, 10, 1e-9);
  EXPECT_FALSE(ball->isSleeping());
}

TEST_F(Floor, BadBodyInputIsRefusedAndLeavesTheBodyAlone) {
  auto box = makeBox(space, BodyType::DYNAMIC, {3, 4}, 10, 10);
  double inf = std::numeric_limits<double>::infinity();
  // The calls are stored as functions so that each throws inside its own try block and one missing
  // refusal does not hide the others.
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {"position NaN", [&] { box->set_position({kNaN, 0}); }, "Error: Vec2 components cannot be NaN"},
      {"position inf", [&] { box->set_position({0, inf}); }, "Error: Vec2 components must be finite"},
      {"velocity NaN", [&] { box->set_velocity({0, kNaN}); }, "Error: Vec2 components cannot be NaN"},
      {"rotation NaN", [&] { box->set_rotation(kNaN); }, "Error: Body::rotation cannot be NaN"},
      {"spin NaN", [&] { box->set_angularVel(kNaN); }, "Error: Body::angularVel cannot be NaN"},
      {"impulse NaN", [&] { box->applyImpulse({kNaN, 1}); }, "Error: Vec2 components cannot be NaN"},
      {"force inf", [&] { box->set_force({inf, 1}); }, "Error: Vec2 components must be finite"},
      {"gravMass NaN", [&] { box->set_gravMass(kNaN); }, "Error: Body::gravMass cannot be NaN"},
  };
  for (auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.name;
    } catch (const PhysicsError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
  }
  EXPECT_EQ(box->get_position(), (Vec2{3, 4}));
  EXPECT_EQ(box->get_velocity(), (Vec2{0, 0}));
  EXPECT_EQ(box->get_rotation(), 0);
  space->step(1.0 / 30);
}

TEST_F(Floor, MassOfAShapelessBodyIsAnEngineError) {
  auto body = std::make_shared<Body>();
  EXPECT_THROW(body->get_mass(), PhysicsError);
  body->set_space(space);
  space->step(1.0 / 30);  // a shapeless dynamic body still falls as a point
  EXPECT_GT(body->get_velocity().y, 0);
}

TEST_F(Floor, ChangesDuringTheStepAreRefusedAndAStepCannotNest) {
  // The bottom is at 91, one pixel into the floor, so the pre-listener is called in the very first
  // step.
  auto box = makeBox(space, BodyType::DYNAMIC, {0, 86}, 10, 10);
  std::string seen;
  auto pre = std::make_shared<PreListener>(InteractionType::COLLISION, CbType::ANY_BODY(), CbType::ANY_BODY(),
                                           [&](PreCallback& cb) {
                                             try {
                                               cb.get_int1()->set_position({0, 0});
                                             } catch (const PhysicsError& e) {
                                               seen = e.what();
                                             }
                                             return PreFlag::ACCEPT;
                                           });
  space->get_listeners().add(pre);
  space->step(1.0 / 30);
  EXPECT_EQ(seen, "Error: Body::position cannot be changed during a space step");
  space->get_listeners().remove(pre);

  auto nested = std::make_shared<InteractionListener>(CbEvent::BEGIN, InteractionType::ANY, CbType::ANY_BODY(),
                                                      CbType::ANY_BODY(), [&](InteractionCallback&) { space->step(0.1); });
  space->get_listeners().add(nested);
  // The first box already began its contact with the floor, so a new overlapping pair is needed to
  // raise BEGIN. The error from the nested step then travels through the listener and out of the
  // outer step.
  makeBox(space, BodyType::DYNAMIC, {0, 78}, 10, 10);  // overlaps the first box
  try {
    space->step(1.0 / 30);
    ADD_FAILURE() << "nested step allowed";
  } catch (const PhysicsError& e) {
    EXPECT_STREQ(e.what(), "Error: Space::step cannot be called during a space step");
  }
  space->get_listeners().remove(nested);
  space->step(1.0 / 30);  // still usable afterwards
  // Three outer steps count, including the one that ended in the error; the refused nested step
  // does not.
  EXPECT_EQ(space->get_timeStamp(), 3u);
}

TEST_F(Floor, StaticBodyWithShapesReportsAPositiveMass) {
  EXPECT_NEAR(floor->get_mass(), 400 * 20 * 1.0 / 1000, 1e-9);
  EXPECT_GT(floor->get_inertia(), 0);
}

}  // namespace
