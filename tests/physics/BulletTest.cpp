// Bullets: a fast body is stopped at the first surface it would collide with instead of jumping over it; every
// other body steps exactly as the engine alone steps it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "Fixtures.hpp"
#include "platform/physics/InteractionFilter.hpp"
#include "platform/physics/Material.hpp"
#include "platform/physics/PhysicsError.hpp"

using namespace physics_test;

namespace {

constexpr double kWallX = 200;     // centre of a wall 4 px thick
constexpr double kWallFace = 198;  // its near face

struct Shot : ::testing::Test {
  std::shared_ptr<Space> space = std::make_shared<Space>(Vec2{0, 0});
  std::shared_ptr<Body> wall = makeBox(space, BodyType::STATIC, {kWallX, 0}, 4, 1e6);

  std::shared_ptr<Body> fire(double speed, double degrees, bool bullet = true, double radius = 10) {
    auto ball = makeBall(space, BodyType::DYNAMIC, {0, 0}, radius);
    ball->set_isBullet(bullet);
    double a = degrees * M_PI / 180;
    ball->set_velocity({speed * std::cos(a), speed * std::sin(a)});
    return ball;
  }

  // The furthest the body's centre got towards and past the wall.
  double furthest(const Body& body, double seconds, double dt = 1.0 / 30) {
    double most = body.get_position().x;
    for (int i = 0, n = static_cast<int>(seconds / dt + 0.5); i < n; ++i) {
      space->step(dt);
      most = std::max(most, body.get_position().x);
    }
    return most;
  }
};

TEST_F(Shot, AFastCircleNeverPassesThroughAThinWallAtAnySpeedOrAngle) {
  for (double speed : {300.0, 1000.0, 3000.0, 10000.0, 1e5, 1e7}) {
    for (double degrees : {0.0, 30.0, 60.0, -75.0}) {
      for (double dt : {1.0 / 30, 1.0 / 60}) {
        SCOPED_TRACE(std::to_string(speed) + " px/s at " + std::to_string(degrees) + " degrees, dt " +
                     std::to_string(dt));
        auto ball = fire(speed, degrees);
        double most = furthest(*ball, 200 / (speed * std::cos(degrees * M_PI / 180)) + 0.5, dt);
        EXPECT_LT(most, kWallFace - 10 + 5);  // never more than half its radius into the wall
        EXPECT_GT(most, kWallFace - 10 - 1);  // and it did reach it
        EXPECT_LE(ball->get_velocity().x, 1e-6);
        ball->set_space(nullptr);
      }
    }
  }
}

TEST_F(Shot, TheContactIsSolvedSoAnElasticBulletBouncesBack) {
  wall->setShapeMaterials(std::make_shared<Material>(1.0));
  auto ball = fire(3000, 0);
  ball->setShapeMaterials(std::make_shared<Material>(1.0));
  EXPECT_LT(furthest(*ball, 0.2), kWallFace);
  EXPECT_LT(ball->get_velocity().x, -2500);
}

TEST_F(Shot, APolygonBulletStopsAtAThinWall) {
  auto box = makeBox(space, BodyType::DYNAMIC, {0, 0}, 4, 4);
  box->set_isBullet(true);
  box->set_velocity({6000, 0});  // 200 px per step
  EXPECT_LT(furthest(*box, 0.5), kWallFace);
}

TEST_F(Shot, ABodyThatIsNotABulletStillJumpsOverTheWall) {
  auto ball = fire(2700, 0, false);
  space->step(1.0 / 30);
  space->step(1.0 / 30);
  space->step(1.0 / 30);
  EXPECT_DOUBLE_EQ(ball->get_position().x, 270);  // 90 px a step, as if the wall were not there
}

TEST_F(Shot, FiltersSensorsAndFluidsLetABulletThroughWhatStaysPutAndWhatMoves) {
  struct Row {
    const char* name;
    std::function<void(Shape& wallShape, Shape& ballShape)> set;
  } rows[] = {
      {"wall a sensor", [](Shape& w, Shape&) { w.set_sensorEnabled(true); }},
      {"wall a fluid", [](Shape& w, Shape&) { w.set_fluidEnabled(true); }},
      {"ball a sensor", [](Shape&, Shape& b) { b.set_sensorEnabled(true); }},
      {"groups apart", [](Shape& w, Shape& b) {
         w.set_filter(std::make_shared<InteractionFilter>(2, ~1));
         b.set_filter(std::make_shared<InteractionFilter>(1, ~2));
       }},
  };
  for (BodyType type : {BodyType::STATIC, BodyType::KINEMATIC, BodyType::DYNAMIC}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.name) + ", wall type " + std::to_string(static_cast<int>(type)));
      auto s = std::make_shared<Space>(Vec2{0, 0});
      auto w = makeBox(s, type, {kWallX, 0}, 4, 1e6);
      if (type != BodyType::STATIC) w->set_velocity({0, 30});  // along itself
      auto ball = makeBall(s, BodyType::DYNAMIC, {0, 0}, 10);
      ball->set_isBullet(true);
      ball->set_velocity({3000, 0});
      row.set(*w->get_shapes()[0], *ball->get_shapes()[0]);
      stepFor(*s, 0.1);
      EXPECT_DOUBLE_EQ(ball->get_position().x, 300);
    }
  }
}

// A thin box that moves, shot at from the left of its near face; `turn` turns the whole scene, so that the box
// lies across the shot whichever way the shot goes.
struct MovingTarget {
  const char* name;
  BodyType type;
  Vec2 velocity;  // in the scene before it is turned; the shot goes along +x
  double turn = 0;
};

// The ball's centre in the box's own frame over a shot: the furthest it got past the near face (negative: short
// of it, by at least its radius when it only touched).
double deepest(const MovingTarget& target, double speed, double degrees, double dt, Vec2* ballVelocity = nullptr) {
  auto space = std::make_shared<Space>(Vec2{0, 0});
  const double a = degrees * M_PI / 180;
  const Vec2 shot{speed * std::cos(a), speed * std::sin(a)};
  // Where the box must start for the shot to meet it about its middle.
  const double meet = (kWallX - 2 - 10) / (shot.x - target.velocity.x);
  const Vec2 start = Vec2{kWallX, (shot.y - target.velocity.y) * meet};
  auto box = makeBox(space, target.type, start.rotated(target.turn), 4, 400);
  box->set_rotation(target.turn);
  box->set_velocity(target.velocity.rotated(target.turn));
  auto ball = makeBall(space, BodyType::DYNAMIC, {0, 0}, 10);
  ball->set_isBullet(true);
  ball->set_velocity(shot.rotated(target.turn));
  double most = -1e9;
  for (int i = 0, n = static_cast<int>((meet + 0.3) / dt); i < n; ++i) {
    space->step(dt);
    most = std::max(most, box->worldPointToLocal(ball->get_position()).x + 2);
  }
  if (ballVelocity) *ballVelocity = (ball->get_velocity() - box->get_velocity()).rotated(-box->get_rotation());
  return most;
}

TEST(Bullets, AFastCircleNeverPassesThroughAThinBoxThatMoves) {
  const MovingTarget targets[] = {
      {"dynamic box coming", BodyType::DYNAMIC, {-300, 0}},
      {"dynamic box going away", BodyType::DYNAMIC, {600, 0}},
      {"kinematic box coming", BodyType::KINEMATIC, {-600, 0}},
      {"kinematic box coming 50 px a step", BodyType::KINEMATIC, {-1500, 0}},
      {"kinematic box sliding along itself", BodyType::KINEMATIC, {0, 900}},
      {"kinematic plank coming up, wider than a step", BodyType::KINEMATIC, {-450, 0}, M_PI / 2},
      {"dynamic box coming, turned", BodyType::DYNAMIC, {-300, 0}, 2.5},
  };
  for (const auto& target : targets) {
    for (double speed : {1500.0, 3000.0, 10000.0}) {
      for (double degrees : {0.0, 30.0, -50.0}) {
        for (double dt : {1.0 / 30, 1.0 / 60}) {
          SCOPED_TRACE(std::string(target.name) + ", " + std::to_string(speed) + " px/s at " +
                       std::to_string(degrees) + " degrees, dt " + std::to_string(dt));
          Vec2 after;
          const double most = deepest(target, speed, degrees, dt, &after);
          EXPECT_LT(most, -10 + 5);  // never more than half its radius into the box
          EXPECT_GT(most, -10 - 1);  // and it did reach it
          EXPECT_LE(after.x, 1e-6);  // and is not going on into it
        }
      }
    }
  }
}

TEST(Bullets, ALightBulletPushesAHeavyBoxOnlyAsFarAsItsMomentumAllows) {
  for (double elasticity : {0.0, 0.5}) {
    for (double dt : {1.0 / 30, 1.0 / 60}) {
      SCOPED_TRACE("elasticity " + std::to_string(elasticity) + ", dt " + std::to_string(dt));
      auto space = std::make_shared<Space>(Vec2{0, 0});
      auto heavy = std::make_shared<Material>(elasticity, 0.0, 0.0, 10.0);
      auto box = makeBox(space, BodyType::DYNAMIC, {kWallX, 0}, 4, 400, heavy);
      box->set_velocity({-100, 0});
      auto ball = makeBall(space, BodyType::DYNAMIC, {0, 0}, 10, std::make_shared<Material>(elasticity, 0.0, 0.0));
      ball->set_isBullet(true);
      ball->set_velocity({3000, 0});
      const double m = ball->get_mass(), big = box->get_mass();
      ASSERT_GT(big, 40 * m);
      const double before = m * 3000 + big * -100;
      stepFor(*space, 0.3, dt);
      EXPECT_NEAR(m * ball->get_velocity().x + big * box->get_velocity().x, before, 0.01 * m * 3000);
      // The box gains what a collision of this elasticity gives it, and no more.
      const double gain = (1 + elasticity) * m * 3100 / (m + big);
      EXPECT_NEAR(box->get_velocity().x + 100, gain, 0.05 * gain);
      EXPECT_LT(ball->get_position().x, box->get_position().x - 2 - 10 + 5);
    }
  }
}

TEST(Bullets, ABulletStopsAtACrateAsleepAndWakesIt) {
  auto space = std::make_shared<Space>(Vec2{0, 300});
  makeBox(space, BodyType::STATIC, {0, 100}, 1000, 20);
  auto crate = makeBox(space, BodyType::DYNAMIC, {kWallX, 70}, 4, 40);
  stepFor(*space, 2);
  ASSERT_TRUE(crate->isSleeping());
  auto ball = makeBall(space, BodyType::DYNAMIC, {0, 70}, 10);
  ball->set_gravMass(0);
  ball->set_isBullet(true);
  ball->set_velocity({6000, 0});  // 200 px a step
  space->step(1.0 / 30);
  EXPECT_LT(ball->get_position().x, kWallFace - 10 + 5);
  stepFor(*space, 0.1);
  EXPECT_FALSE(crate->isSleeping());
  EXPECT_GT(crate->get_velocity().x, 0);
  EXPECT_LT(crate->worldPointToLocal(ball->get_position()).x, -2 - 10 + 5);
}

// A slow bullet, or one whose flag was cleared again, goes through the very same steps as a plain body.
TEST(Bullets, BodiesThatNeedNoSweepStepBitwiseAsPlainBodies) {
  auto run = [](int variant) {
    auto space = std::make_shared<Space>(Vec2{0, 300});
    makeBox(space, BodyType::STATIC, {0, 100}, 400, 20);
    std::vector<std::shared_ptr<Body>> bodies;
    for (int i = 0; i < 12; ++i) {
      // Dropped from low enough that none moves half its size in a step.
      auto b = i % 2 ? makeBall(space, BodyType::DYNAMIC, {-60.0 + 11 * i, 80.0 - 3 * (i % 3)}, 5)
                     : makeBox(space, BodyType::DYNAMIC, {-60.0 + 11 * i, 82.0 - 2 * (i % 4)}, 8, 8);
      b->set_velocity({i * 3.0, -10.0});
      b->set_angularVel(0.5 * i);
      if (variant == 1) b->set_isBullet(true);
      if (variant == 2) b->set_isBullet(true), b->set_isBullet(false);
      bodies.push_back(b);
    }
    std::vector<Vec2> track;
    for (int i = 0; i < 90; ++i) {
      space->step(1.0 / 60);
      for (auto& b : bodies) track.push_back(b->get_position());
    }
    return track;
  };
  auto plain = run(0);
  EXPECT_TRUE(run(1) == plain);
  EXPECT_TRUE(run(2) == plain);
}

TEST(Bullets, ANonFiniteVelocityForABulletIsRefusedNamingItsOwnerAndChangesNothing) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  auto space = std::make_shared<Space>(Vec2{0, 0});
  makeBox(space, BodyType::STATIC, {kWallX, 0}, 4, 400);
  auto twin = makeBall(space, BodyType::DYNAMIC, {0, 50}, 10);
  auto spark = makeBall(space, BodyType::DYNAMIC, {0, -50}, 10);
  spark->set_owner("class Spark, entity 3");
  for (auto& b : {twin, spark}) {
    b->set_isBullet(true);
    b->set_velocity({3000, 0});
  }
  std::function<void()> calls[] = {
      [&] { spark->set_velocity({kNaN, 0}); },
      [&] { spark->set_velocity({0, kInf}); },
      [&] { spark->set_velocity({-kInf, kNaN}); },
      [&] { spark->applyImpulse({kInf, 0}); },
  };
  for (auto& call : calls) {
    try {
      call();
      ADD_FAILURE() << "accepted";
    } catch (const PhysicsError& e) {
      EXPECT_NE(std::string(e.what()).find("(class Spark, entity 3)"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(spark->get_velocity(), (Vec2{3000, 0}));
  EXPECT_TRUE(spark->get_isBullet());
  stepFor(*space, 0.5);
  EXPECT_EQ(spark->get_position().x, twin->get_position().x);
  EXPECT_EQ(spark->get_velocity(), twin->get_velocity());
  EXPECT_LT(spark->get_position().x, kWallFace);
}

}  // namespace
