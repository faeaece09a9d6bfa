// Rolling friction on real bodies: a circle rolling on flat ground slows to rest without its spin ever turning
// back, one on a slope steeper than its rolling friction keeps rolling while a gentler slope holds it, and a zero
// rolling friction on either surface leaves the motion exactly as the contact's other values make it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Fixtures.hpp"
#include "platform/physics/Material.hpp"

using namespace physics_test;

namespace {

constexpr double kGravity = 300;
constexpr double kRadius = 10;

std::shared_ptr<Material> surface(double rolling) { return std::make_shared<Material>(0, 1, 2, 1, rolling); }

// A ball resting on a ramp of the given slope (0: flat ground), its lowest point on the ramp's top.
struct Ramp {
  std::shared_ptr<Space> space = std::make_shared<Space>(Vec2{0, kGravity});
  std::shared_ptr<Body> ball;

  Ramp(double degrees, double ballRolling, double groundRolling) {
    double turn = degrees * M_PI / 180;
    auto ground = std::make_shared<Body>(BodyType::STATIC);
    ground->addShape(std::make_shared<Polygon>(Polygon::box(20000, 20), surface(groundRolling)));
    ground->set_rotation(turn);
    ground->set_space(space);
    ball = makeBall(space, BodyType::DYNAMIC, Vec2{0, -1}.rotated(turn) * (10 + kRadius), kRadius,
                    surface(ballRolling));
  }
  // Rolling without slipping at `speed` along the ramp (positive: downhill to the right).
  void roll(double speed, double degrees) {
    ball->set_velocity(Vec2{speed, 0}.rotated(degrees * M_PI / 180));
    ball->set_angularVel(speed / kRadius);
  }
  double speed() const { return ball->get_velocity().get_length(); }
};

TEST(RollingFriction, ACircleRollingOnFlatGroundSlowsToRestAndItsSpinNeverTurnsBack) {
  Ramp flat(0, 0.05, 0.05);
  flat.roll(100, 0);
  Ramp free(0, 0, 0);
  free.roll(100, 0);
  bool reversed = false;
  for (int i = 0; i < 15 * 30; ++i) {
    flat.space->step(1.0 / 30);
    free.space->step(1.0 / 30);
    reversed = reversed || flat.ball->get_angularVel() < 0 || flat.ball->get_velocity().x < 0;
  }
  EXPECT_FALSE(reversed);
  EXPECT_TRUE(flat.ball->isSleeping());
  EXPECT_EQ(flat.ball->get_angularVel(), 0);
  // Deceleration μ g / (1 + I / (m r²)) = 0.05 × 300 / 1.5 = 10 px/s², so about v² / 2a = 500 px of rolling.
  EXPECT_NEAR(flat.ball->get_position().x, 500, 100);
  // Without rolling friction the ball keeps its speed.
  EXPECT_GT(free.speed(), 99);
  EXPECT_GT(free.ball->get_position().x, 1400);
}

TEST(RollingFriction, ASlopeSteeperThanTheRollingFrictionKeepsTheCircleRolling) {
  // Each ball starts rolling downhill at 30 px/s; it gains g (sin θ - μ cos θ) / 1.5 per second while that is
  // positive, and comes to rest on the slope otherwise.
  struct Row {
    double degrees, rolling;
    bool rolls;
  } rows[] = {{20, 0.05, true}, {8, 0.05, true}, {2, 0.2, false}, {8, 0.2, false}};
  for (const auto& row : rows) {
    const double turn = row.degrees * M_PI / 180;
    Ramp ramp(row.degrees, row.rolling, row.rolling);
    ramp.roll(30, row.degrees);
    stepFor(*ramp.space, 3);
    if (row.rolls) {
      double expected = 30 + kGravity * (std::sin(turn) - row.rolling * std::cos(turn)) / 1.5 * 3;
      EXPECT_NEAR(ramp.speed(), expected, expected * 0.1) << row.degrees;
      EXPECT_GT(ramp.ball->get_angularVel(), 0) << row.degrees;
      EXPECT_FALSE(ramp.ball->isSleeping()) << row.degrees;
    } else {
      EXPECT_TRUE(ramp.ball->isSleeping()) << row.degrees;
      EXPECT_LT(ramp.ball->get_position().get_length(), 60) << row.degrees;
    }
    // Without rolling friction every one of them rolls on, faster and faster.
    Ramp free(row.degrees, 0, 0);
    free.roll(30, row.degrees);
    stepFor(*free.space, 3);
    EXPECT_NEAR(free.speed(), 30 + kGravity * std::sin(turn) / 1.5 * 3, 3) << row.degrees;
  }
}

TEST(RollingFriction, ZeroOnEitherSurfaceLeavesTheMotionExactlyAsWithoutIt) {
  // A ball rolls, bounces off a wall and hits another ball: every step must match, bit for bit.
  auto trajectory = [](double ballRolling, double groundRolling) {
    Ramp scene(0, ballRolling, groundRolling);
    scene.roll(150, 0);
    makeBox(scene.space, BodyType::STATIC, {300, -40}, 20, 80, surface(groundRolling));
    auto other = makeBall(scene.space, BodyType::DYNAMIC, {150, -30}, 6, surface(0));
    std::vector<double> out;
    for (int i = 0; i < 120; ++i) {
      scene.space->step(1.0 / 60);
      for (const auto& b : {scene.ball, other})
        out.insert(out.end(), {b->get_position().x, b->get_position().y, b->get_rotation(), b->get_angularVel()});
    }
    return out;
  };
  const auto none = trajectory(0, 0);
  EXPECT_EQ(trajectory(0, 3), none);
  EXPECT_EQ(trajectory(3, 0), none);
  EXPECT_NE(trajectory(3, 3), none);
}

}  // namespace
