// The entity physics object over a real engine body: positions in whole-pixel steps, rotation in degrees,
// scaling by ratios, units of velocities, spin, forces and impulses, the network correction, the sleep snap,
// and the body's life in the level's space.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/NapePhysics.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/physics/Body.hpp"
#include "platform/physics/Material.hpp"
#include "platform/physics/Polygon.hpp"
#include "platform/physics/Space.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/system/Trace.hpp"
#include "sim/NapeSim.hpp"

namespace {

namespace physics = platform::physics;
using core::NapePhysics;
using physics::BodyType;
using physics::Vec2;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;

class NapePhysicsTest : public ::testing::Test {
 protected:
  // A physics object whose body is a w × h box of the given density at (x, y), in the current level's space.
  std::shared_ptr<NapePhysics> object(BodyType type, Vec2 at, double w = 20, double h = 10, double density = 1) {
    // The constructor takes whole numbers, so a fraction is cut off here, and the exact place is
    // written to the body below. The start position that reset returns to comes from this call
    // unless a test changes it.
    auto nape = std::make_shared<NapePhysics>(static_cast<std::int32_t>(at.x), static_cast<std::int32_t>(at.y));
    nape->body->set_type(type);
    nape->body->set_position(at);
    nape->body->addShape(std::make_shared<physics::Polygon>(
        physics::Polygon::box(w, h), std::make_shared<physics::Material>(0.0, 1.0, 2.0, density)));
    nape->body->set_space(space());
    return nape;
  }
  // The current level's simulator, made on first use.
  const std::shared_ptr<physics::Space>& space() {
    // A test that uses only a bare physics object never makes a level. sim_ stays null until this
    // runs, so tests that use sim_ directly create an object first.
    if (!sim_) {
      auto world = game::World::get_instance();
      auto level = game::Level::create(platform::Dynamic::record({{"id", 3}, {"name", "L"}}));
      world->set_level(level);
      sim_ = std::make_shared<sim::NapeSim>();
      level->simulator = sim_;
    }
    return sim_->space;
  }
  std::shared_ptr<sim::NapeSim> sim_;
  platform::system::TraceCapture trace_;
};

TEST_F(NapePhysicsTest, PositionFollowsTheBodyInWholePixelStepsPerAxis) {
  auto nape = object(BodyType::DYNAMIC, {100, 50});
  // Neither axis has moved a full pixel since the reported (100, 50), so both old values stand:
  // 0.4 and 0.7 are too little.
  nape->body->set_position({100.4, 50.7});
  EXPECT_EQ(nape->get_pos().x, 100);
  EXPECT_EQ(nape->get_pos().y, 50);
  EXPECT_EQ(nape->get_fastPos().x, 100.4);  // the exact place has no step
  // Now x is 1.2 away and y exactly 1, which is enough for both. The new value is the exact 101.2,
  // not a rounded one, and it becomes the base for the next step.
  nape->body->set_position({101.2, 51});
  EXPECT_EQ(nape->get_pos().x, 101.2);
  EXPECT_EQ(nape->get_pos().y, 51);

  nape->cleanup();
  // Without a body the last reported position is returned together with a warning, so late readers
  // do not jump to zero.
  EXPECT_EQ(nape->get_pos().x, 101.2);
  EXPECT_TRUE(trace_.contains("Warning - attempt to fetch position from null body"));
}

TEST_F(NapePhysicsTest, RotationIsTheBodyAngleInDegreesUnwrappedExceptForCompounds) {
  auto nape = object(BodyType::DYNAMIC, {0, 0});
  // The second angle is one and a quarter turns backwards and has to read -450, not -90: full
  // turns are kept.
  for (const auto& [radians, degrees] : std::vector<std::pair<double, double>>{{kPi / 2, 90}, {-5 * kPi / 2, -450}}) {
    nape->body->set_rotation(radians);
    EXPECT_NEAR(nape->get_rot(), degrees, 1e-9);
  }
  EXPECT_EQ(nape->set_rot(30), 30);
  EXPECT_NEAR(nape->body->get_rotation(), kPi / 6, 1e-12);
  nape->compoundShape = true;
  // 2 radians is about 115 degrees, but a compound shape reports the last value that was set and
  // does not ask the body.
  nape->body->set_rotation(2);
  EXPECT_EQ(nape->get_rot(), 30);

  // A static body keeps its angle; rot then still reports it.
  auto wall = object(BodyType::STATIC, {0, 0});
  // The return value is the requested angle even though the static body did not turn; only get_rot
  // tells the real one. Unlike moveTo, set_rot does not make the body kinematic.
  EXPECT_EQ(wall->set_rot(45), 45);
  EXPECT_EQ(wall->body->get_rotation(), 0);
  EXPECT_EQ(wall->get_rot(), 0);
  EXPECT_TRUE(wall->body->isStatic());
}

TEST_F(NapePhysicsTest, NonFiniteInputIsRefusedWithATraceAndTheBodyKept) {
  auto nape = object(BodyType::DYNAMIC, {5, 5});
  nape->set_rot(10);
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_NO_THROW({
    nape->set_rot(kNaN);
    nape->set_rot(inf);
    nape->moveTo(kNaN, 5);
    nape->moveTo(5, inf);
    nape->applyForce(kNaN, 0);
    nape->applyImpulse(0, inf);
    nape->applyImpulse(1e300, 0);  // overflows the engine's range once scaled
    nape->applyAngularForce(kNaN);
    nape->setAngularVelocity(inf);
    nape->scale(kNaN, 1);
  });
  // A single bad coordinate refuses the whole move, so the good 5 in the other argument is not
  // applied on its own.
  EXPECT_EQ(nape->body->get_position(), (Vec2{5, 5}));
  EXPECT_EQ(nape->body->get_velocity(), (Vec2{0, 0}));
  EXPECT_EQ(nape->body->get_angularVel(), 0);
  EXPECT_NEAR(nape->get_rot(), 10, 1e-9);
  // The refused factor must not be remembered, because the next scale is worked out relative to
  // this value.
  EXPECT_EQ(nape->lastScaleX, 1);
  for (const char* line : {"ERROR - refusing to rotate body to:NaN", "ERROR - refusing to move body to x:NaN y:5",
                           "ERROR - refusing to apply force x:NaN y:0", "ERROR - refusing to apply impulse x:0 y:Infinity",
                           "ERROR - refusing to apply impulse x:1e+300 y:0", "ERROR - refusing to scale body by x:NaN"})
    EXPECT_TRUE(trace_.contains(line)) << line;
}

TEST_F(NapePhysicsTest, ValuesTheEngineCannotHoldAreRefusedWithATraceNamingTheOwner) {
  auto nape = object(BodyType::DYNAMIC, {5, 5});
  // The owner's text is added in brackets to each refusal, so that a trace can be led back to an
  // entity.
  nape->body->set_owner("class Rock, entity 9");
  // These inputs are finite, so a check for NaN and infinity lets them through; it is the engine's
  // own range that they break. Each call has to turn that into a trace, not an exception.
  EXPECT_NO_THROW({
    EXPECT_FALSE(nape->scale(1e308, 0));  // the shapes would leave the coordinate range
    nape->moveTo(2e7, 0);
    nape->set_rot(1e300);
    nape->setAngularVelocity(1e300);
    nape->set_velocityX(1e300);
    nape->applyAngularForce(1e300);
    nape->applyState(-3e7, 5, 0, 0, 0, 1e300, false);  // a peer's state
    nape->reset();  // puts the body where it started and spins it down: accepted
  });
  EXPECT_EQ(nape->lastScaleX, 1);
  EXPECT_EQ(nape->lastScaleY, 1);
  EXPECT_EQ(nape->body->get_bounds().width, 20);
  // The engine is given the ratio to the last accepted scale: 2 / 1 doubles the width from 20 to
  // 40. Had the refused 1e308 been stored, the ratio would be almost nothing and the shape would
  // collapse.
  EXPECT_TRUE(nape->scale(2, 1));  // a later good scale still compounds from the built size
  EXPECT_EQ(nape->body->get_bounds().width, 40);
  for (const char* line : {"ERROR - scale refused: Error: Vec2 components must be finite",
                           "ERROR - refusing to move body to x:20000000 y:0", "ERROR - rotation refused: ",
                           "ERROR - refusing to move body to x:-30000000 y:5",
                           "ERROR - tried to set angular velocity to 1e+300", "tried to set x velocity to NaN!",
                           "ERROR - refusing to apply angular force:1e+300"}) {
    // Both texts have to stand in the same message. Two separate searches could be satisfied by
    // different lines.
    bool named = false;
    for (const auto& message : trace_.messages())
      named = named || (message.find(line) != std::string::npos &&
                        message.find("(class Rock, entity 9)") != std::string::npos);
    EXPECT_TRUE(named) << line;
  }
  // One more update shows that the refused values left nothing in the body that makes the
  // simulation throw.
  sim_->update();
}

TEST_F(NapePhysicsTest, MoveTeleportsAndTurnsAStaticBodyKinematicEvenWhenRefused) {
  auto wall = object(BodyType::STATIC, {3, 4});
  // The change to kinematic comes before the check of the coordinates, so even a refused move has
  // this lasting effect on a static body.
  wall->moveTo(kNaN, 5);
  EXPECT_TRUE(wall->body->isKinematic());
  EXPECT_EQ(wall->body->get_position(), (Vec2{3, 4}));

  auto crate = object(BodyType::DYNAMIC, {0, 0});
  crate->body->set_velocity({7, 8});
  crate->moveTo(10, 20);
  EXPECT_EQ(crate->body->get_position(), (Vec2{10, 20}));
  EXPECT_EQ(crate->body->get_velocity(), (Vec2{7, 8}));
  // The third argument also stops the body; without it the velocity (7, 8) survives the teleport.
  crate->moveTo(30, 40, true);
  EXPECT_EQ(crate->body->get_position(), (Vec2{30, 40}));
  EXPECT_EQ(crate->body->get_velocity(), (Vec2{0, 0}));
}

TEST_F(NapePhysicsTest, ScaleHandsTheEngineRatiosWithAFloor) {
  auto nape = object(BodyType::STATIC, {0, 0}, 20, 10);
  auto size = [&] {
    const auto b = nape->body->get_bounds();
    return Vec2{b.width, b.height};
  };
  // The ratio is 1, so nothing is resized and the answer is false. The static body becomes
  // kinematic all the same.
  EXPECT_FALSE(nape->scale(1, 1));
  EXPECT_TRUE(nape->body->isKinematic());
  // Zero is raised to 0.01, so the width is 20 * 0.01 = 0.2. A true zero would flatten the shape,
  // and no later ratio could bring its size back.
  EXPECT_TRUE(nape->scale(0, 0.5));
  EXPECT_NEAR(size().x, 0.2, 1e-9);
  EXPECT_NEAR(size().y, 5, 1e-9);
  EXPECT_FALSE(nape->scale(0.001, 0.5));  // floored to the same 0.01
  // From (0.01, 0.5) to (2, 2) the ratios are 200 and 4, giving 40 by 20. The next call halves
  // both and must land on the built 20 by 10 again, with no error left from the floor.
  EXPECT_TRUE(nape->scale(2, 2));
  EXPECT_TRUE(nape->scale(1, 1));
  EXPECT_NEAR(size().x, 20, 1e-9);
  EXPECT_NEAR(size().y, 10, 1e-9);
}

TEST_F(NapePhysicsTest, NetworkErrorDecaysIsClampedAndSnapsToZeroInsideOnePixel) {
  NapePhysics nape(0, 0);
  // Each update takes 0.9 of the error and then limits it to 10: 50 gives 45, cut to 10, and after
  // that 9 and 8.1. The 23rd value would be 10 * 0.9^22 = 0.98, which is inside one pixel and
  // becomes 0.
  nape.networkError = math::Vector2D(50, 0);
  std::vector<double> xs;
  // The limit of 100 keeps a decay that never reaches zero from hanging the test.
  while (nape.hasNetworkError() && xs.size() < 100) {
    nape.updateNetworkError();
    xs.push_back(nape.networkError.x);
  }
  ASSERT_EQ(xs.size(), 23u);
  EXPECT_EQ(xs[0], 10);
  EXPECT_EQ(xs[1], 9);
  EXPECT_NEAR(xs[2], 8.1, 1e-12);
  EXPECT_NEAR(xs[21], 1.09419, 1e-5);

  struct Case {
    double x, y, afterX, afterY;
  };
  // The axes are handled separately, and the snap looks at the value after the decay: 1.1 becomes
  // 0.99 and then 0, while -3 becomes -2.7 and stays. An error of 0.5 still counts as one until it
  // is updated.
  for (const auto& c : {Case{1.0, -3.0, 0, -2.7}, Case{-1.0, 0, 0, 0}, Case{1.1, 0, 0, 0}, Case{-50, 12, -10, 10},
                        Case{0, 0.5, 0, 0}}) {
    nape.networkError = math::Vector2D(c.x, c.y);
    EXPECT_TRUE(nape.hasNetworkError());
    nape.updateNetworkError();
    EXPECT_NEAR(nape.networkError.x, c.afterX, 1e-12) << c.x << "," << c.y;
    EXPECT_NEAR(nape.networkError.y, c.afterY, 1e-12) << c.x << "," << c.y;
  }
}

TEST_F(NapePhysicsTest, ReceivedStateMovesTheBodyAndRemembersTheJump) {
  game::World::frame = 77;
  auto nape = object(BodyType::DYNAMIC, {100, 40});
  // Half a pixel past the reported position, to show that the jump is measured from the exact
  // place: 120 - 100.5 = 19.5, not 20.
  nape->body->set_position({100.5, 40});
  nape->body->set_velocity({3, 0});
  nape->applyState(120, 40, 9, 0, 0, 2, false);
  EXPECT_EQ(nape->body->get_position(), (Vec2{120, 40}));
  EXPECT_EQ(nape->body->get_velocity(), (Vec2{3, 0}));
  EXPECT_EQ(nape->body->get_angularVel(), 2);
  ASSERT_TRUE(nape->lastNetPos);
  EXPECT_EQ(nape->lastNetPos->x, 120);
  EXPECT_EQ(nape->networkError.x, 19.5);
  EXPECT_EQ(nape->networkError.y, 0);
  EXPECT_EQ(nape->lastNetFrame, 77);

  // Already there: nothing changes, not even the spin; an attached one takes only the spin.
  game::World::frame = 78;
  nape->applyState(120, 40, 9, 0, 0, 5, false);
  EXPECT_EQ(nape->body->get_angularVel(), 2);
  // The frame stamp moves on even when the state is otherwise ignored, so it tells when a peer was
  // last heard, not when the body last moved.
  EXPECT_EQ(nape->lastNetFrame, 78);
  // For an attached body the received place is dropped, and the remembered error stays at 19.5 as
  // well.
  nape->applyState(300, 300, 9, 0, 0, 5, true);
  EXPECT_EQ(nape->body->get_position(), (Vec2{120, 40}));
  EXPECT_EQ(nape->body->get_angularVel(), 5);
  EXPECT_EQ(nape->networkError.x, 19.5);
}

TEST_F(NapePhysicsTest, VelocityWritesAreInUnitsOf27Point3AndRepairAnOutOfRangeResult) {
  auto crate = object(BodyType::DYNAMIC, {0, 0});
  crate->body->set_velocity({10, -5});
  // 2 * 27.3 = 54.6 goes to the body, the other axis keeps its speed, and the caller gets back its
  // own unit.
  EXPECT_EQ(crate->set_velocityX(2), 2);
  EXPECT_NEAR(crate->body->get_velocity().x, 54.6, 1e-12);
  EXPECT_EQ(crate->body->get_velocity().y, -5);
  crate->body->set_velocity({40.95, -27.3});
  math::Vector2D v;
  // Reading divides by the same number: 40.95 / 27.3 = 1.5.
  crate->getLinearVelocity(v);
  EXPECT_NEAR(v.x, 1.5, 1e-12);
  EXPECT_NEAR(v.y, -1, 1e-12);

  auto wall = object(BodyType::STATIC, {0, 0});
  // Here the NaN check comes first, so the wall stays static; a valid write, as below, makes it
  // kinematic.
  EXPECT_EQ(wall->set_velocityX(kNaN), 0);
  EXPECT_TRUE(trace_.contains("ERROR - tried to set Velocity to NaN!"));
  EXPECT_TRUE(wall->body->isStatic());
  wall->set_velocityY(-1);
  EXPECT_TRUE(wall->body->isKinematic());
  EXPECT_NEAR(wall->body->get_velocity().y, -27.3, 1e-12);

  // The engine never holds NaN; a value beyond its range is the same fault and stops the body.
  crate->body->set_velocity({3, 4});
  // Scaled, this is 2.73e+301, as the trace shows. The return value is still the requested number,
  // while the body is stopped on both axes, including the x speed that was fine.
  EXPECT_EQ(crate->set_velocityY(1e300), 1e300);
  EXPECT_EQ(crate->body->get_velocity(), (Vec2{0, 0}));
  EXPECT_TRUE(trace_.contains("tried to set y velocity to NaN! val:1e+300 vel:3,2.73e+301"));
}

TEST_F(NapePhysicsTest, SpinIsInRevolutionsPerSecondThroughTheGamesOwnFactor) {
  auto nape = object(BodyType::DYNAMIC, {0, 0});
  EXPECT_EQ(nape->setRPS(1), 1);
  // The factor for one revolution is 2 * 3.14159153, slightly less than two pi. Both directions
  // use it, so a value set through setRPS reads back as set, but an exact two pi reads as
  // 1.00000036.
  EXPECT_NEAR(nape->getAngularVelocity(), 6.28318306, 1e-8);
  EXPECT_NEAR(nape->getRPS(), 1, 1e-12);
  nape->setRPS(-0.5);
  EXPECT_NEAR(nape->getAngularVelocity(), -3.14159153, 1e-8);
  nape->setAngularVelocity(2 * kPi);
  EXPECT_NEAR(nape->getRPS(), 1.00000036, 1e-8);

  trace_.clear();
  // Unlike setAngularVelocity, this refuses in silence: the NaN is handed back, the spin stays and
  // no trace is written.
  EXPECT_TRUE(std::isnan(nape->setRPS(kNaN)));
  EXPECT_EQ(nape->getAngularVelocity(), 2 * kPi);
  EXPECT_TRUE(trace_.messages().empty());

  auto wall = object(BodyType::STATIC, {0, 0});
  wall->setRPS(1);
  EXPECT_TRUE(wall->body->isKinematic());
}

TEST_F(NapePhysicsTest, ImpulsesAndPushesAreScaledAndWakeTheBody) {
  // 20 × 10 at density 10: mass 2.
  auto heavy = object(BodyType::DYNAMIC, {0, 0}, 20, 10, 10);
  // An impulse is multiplied by 27.3 and divided by the mass: 1 * 27.3 / 2 = 13.65.
  heavy->applyImpulse(1, 0);
  EXPECT_NEAR(heavy->body->get_velocity().x, 13.65, 1e-9);
  auto light = object(BodyType::DYNAMIC, {0, 0}, 20, 10, 5);
  // Half the density gives a mass of 1. The velocity is read without any step in between, so the
  // push has to act at once and not wait for the engine to integrate it.
  light->applyForce(10, 0);
  EXPECT_NEAR(light->body->get_velocity().x, 7.1842105263, 1e-9);
  EXPECT_EQ(light->applyAngularForce(0), 0);
  EXPECT_TRUE(light->set_bullet(true));
  EXPECT_TRUE(light->body->get_isBullet());
}

TEST_F(NapePhysicsTest, AResetBodyReturnsToItsStartAndJoinsTheCurrentSpace) {
  auto nape = object(BodyType::DYNAMIC, {300, 80});
  nape->body->set_rotation(1.2);
  nape->body->set_velocity({10, -4});
  nape->body->set_angularVel(3);
  // Taking the body out of the space leaves its position, angle and speeds in place, so reset has
  // to clear them itself.
  sim_->destroyPhysics(nape);
  EXPECT_TRUE(nape->get_sleeping());  // outside every space
  // The start position can be changed after construction; reset goes to this one and not to the
  // (300, 80) the body was built at.
  nape->initialPosition = math::Vector2D(64, 32);
  nape->reset();
  EXPECT_EQ(nape->body->get_position(), (Vec2{64, 32}));
  EXPECT_EQ(nape->body->get_rotation(), 0);
  EXPECT_EQ(nape->body->get_velocity(), (Vec2{0, 0}));
  EXPECT_EQ(nape->body->get_angularVel(), 0);
  EXPECT_EQ(nape->body->get_space(), space());
  EXPECT_FALSE(nape->destroyed);

  auto wall = object(BodyType::STATIC, {5, 6});
  sim_->destroyPhysics(wall);
  // A static body does not rejoin the space on reset: it keeps its place but stays inactive and
  // marked as destroyed.
  wall->reset();
  EXPECT_EQ(wall->body->get_position(), (Vec2{5, 6}));
  EXPECT_FALSE(wall->get_active());
  EXPECT_TRUE(wall->destroyed);

  // After this there is neither a body nor a start position, so the repeated cleanup and the reset
  // have to pass over both.
  nape->cleanup();
  EXPECT_NO_THROW({
    nape->cleanup();
    nape->reset();
  });
  EXPECT_FALSE(nape->initialPosition);
}

TEST_F(NapePhysicsTest, ActivationMovesTheBodyInAndOutOfTheCurrentSpace) {
  auto nape = object(BodyType::DYNAMIC, {0, 0});
  auto other = std::make_shared<physics::Space>();
  nape->body->set_space(other);
  // Being active means being in some space, not in the level's one, so the call must not move the
  // body over.
  EXPECT_TRUE(nape->set_active(true));  // already in a space: stays in it
  EXPECT_EQ(nape->body->get_space(), other);
  nape->set_active(false);
  EXPECT_FALSE(nape->get_active());
  // Written while the body is outside every space; joining again must not clear it.
  nape->body->set_velocity({4, 0});
  nape->set_active(true);
  EXPECT_EQ(nape->body->get_space(), space());
  EXPECT_EQ(nape->body->get_velocity(), (Vec2{4, 0}));

  // Under a loading screen there is no simulator to join.
  nape->set_active(false);
  // The call then leaves the body outside, and get_active goes on reporting the real state, not
  // the requested one.
  game::World::get_instance()->get_level()->simulator = nullptr;
  EXPECT_NO_THROW(nape->set_active(true));
  EXPECT_FALSE(nape->get_active());
  EXPECT_TRUE(trace_.contains("ERROR - no level simulator to put the body in"));
}

TEST_F(NapePhysicsTest, ARestingReplicatedBodyThatDriftedIsSnappedBack) {
  space();
  struct Case {
    double restX;
    bool snapped;
  };
  // The peer's position is x 10. A rest at 12.5 is 2.5 away and gets corrected, while a drift of
  // exactly 2 is accepted.
  for (const auto& c : {Case{12.5, true}, Case{12, false}}) {
    trace_.clear();
    auto nape = object(BodyType::DYNAMIC, {0, 10});
    auto bystander = object(BodyType::DYNAMIC, {200, 10});
    nape->registerCallbacks();
    nape->applyState(10, 10, 0, 0, 0, 0, false);
    // This has to follow applyState, which records where the peer saw the body. The stop lets the
    // body fall asleep at the wrong place.
    nape->moveTo(c.restX, 10, true);
    // Up to five seconds of simulated time. The loop ends as soon as the body sleeps, since the
    // correction is made at that moment.
    for (int i = 0; i < 150 && !nape->body->isSleeping(); ++i) space()->step(1.0 / 30);
    ASSERT_TRUE(nape->body->isSleeping());
    EXPECT_EQ(nape->body->get_position().x, c.snapped ? 10 : c.restX);
    // The bystander has no callbacks and never received a state, so another body falling asleep
    // must not move it.
    EXPECT_EQ(bystander->body->get_position().x, 200);
    EXPECT_EQ(trace_.contains("DESYNCHRONIZATION:"), c.snapped);
    if (c.snapped) {
      EXPECT_TRUE(trace_.contains("our x:12.5 y:10"));
    }
    // Both bodies leave the shared space, because the next case places its own at the same
    // coordinates.
    nape->cleanup();
    bystander->cleanup();
  }
}

TEST_F(NapePhysicsTest, TheSleepListenerLeavesItsOwnSpaceWithOrWithoutALevel) {
  auto nape = object(BodyType::DYNAMIC, {0, 0});
  // A space that does not belong to the level, so the listener must be added to and removed from
  // the body's own space.
  auto own = std::make_shared<physics::Space>();
  nape->body->set_space(own);
  nape->registerCallbacks();
  nape->registerCallbacks();  // replaces the first
  EXPECT_EQ(own->get_listeners().size(), 1u);
  // With no simulator to ask, removal through the level would fail and leave the listener behind
  // in the space.
  game::World::get_instance()->get_level()->simulator = nullptr;
  nape->unregisterCallbacks();
  nape->unregisterCallbacks();
  EXPECT_TRUE(own->get_listeners().empty());
  EXPECT_FALSE(nape->sleepListener);

  nape->cleanup();
  nape->registerCallbacks();
  EXPECT_TRUE(trace_.contains("ERROR - cannot register callbacks on null body"));
}

TEST_F(NapePhysicsTest, TheImageContainerIsPlacedAtTheBody) {
  auto nape = object(BodyType::DYNAMIC, {12, 34});
  platform::display::Sprite sprite;
  sprite.set_rotation(20);
  // Only the position is copied; the sprite keeps its 20 degrees although the body's angle is 0.
  nape->updateImageContainer(sprite);
  EXPECT_EQ(sprite.get_x(), 12);
  EXPECT_EQ(sprite.get_y(), 34);
  EXPECT_EQ(sprite.get_rotation(), 20);
}

}  // namespace
