// The Rotation block: "set" and "add" in whole or decimal degrees, the angle reached sent on through the
// input's own index; a static body is made kinematic once so that it can turn.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "logic/properties/Rotation.hpp"
#include "logic/triggers/TriggerLevel.hpp"

namespace {

using logic::properties::Rotation;
using platform::Dynamic;

// Feeds signals straight into a block made for a class on the level fixture, then compares what
// left the block with where the entity ended up. The probe's log holds "index:number" for each
// signal sent on, while the entity's angle, its forward vector and the body's rotation show the
// turn itself. Sent and kept angle agree for finite input but part for an infinite one, so both
// are checked.
class RotationTest : public trigger_level::TriggerLevel {
 protected:
  std::shared_ptr<Rotation> rotation(const std::shared_ptr<core::EntityClass>& cls, bool fpv) {
    return block<Rotation>("logic.properties.Rotation", cls, Dynamic::record({{"fpv", fpv}}));
  }
};

TEST_F(RotationTest, SetAndAddTurnTheEntityAndSendTheAngle) {
  auto cls = makeClass(1, "spinner");
  struct Case {
    bool fpv;
    double start;
    std::int32_t input;
    std::optional<double> num;
    double angle;
  };
  const double nan = std::nan("");
  // Without fpv the number loses its fraction towards zero, so -45.9 gives -45 and not -46. Whole
  // turns are dropped and the sign stays: 350 + 30 = 380 gives 20, and -400.5 gives -40.5. A
  // missing number or NaN counts as 0, so "set" goes to 0 and "add" keeps 60.
  const Case cases[] = {
      {false, 0, 0, 45.7, 45},  {true, 0, 0, 45.7, 45.7},   {false, 350, 1, 30, 20},
      {false, 0, 0, -90, -90},  {false, 0, 0, 725, 5},      {false, 0, 0, -45.9, -45},
      {false, 60, 0, {}, 0},    {false, 60, 1, {}, 60},     {true, 60, 0, nan, 0},
      {true, 0, 1, -400.5, -40.5},
  };
  for (const auto& c : cases) {
    auto block = rotation(cls, c.fpv);
    auto e = cls->createEntity(0, 0, false);
    e->rotate(c.start, false, true);
    block->evaluate(e, c.input, c.num, "t", Dynamic::list({1}).asList());
    const auto expected = std::to_string(c.input) + ":" + platform::system::num::numberToString(c.angle);
    EXPECT_EQ(probe->log, std::vector<std::string>{expected}) << c.start << " " << c.input;
    EXPECT_NEAR(e->get_rot(), c.angle, 1e-9);
    // The factor is a little below π / 180. At -90 degrees the two cosines differ by about 1.3e-6,
    // more than the tolerance, so the factors are not interchangeable here.
    EXPECT_NEAR(e->forward.x, std::cos(c.angle * 0.01745327778), 1e-6);
  }
}

TEST_F(RotationTest, AnInfiniteAngleLeavesTheEntityAsItWas) {
  auto cls = makeClass(1, "spinner");
  auto block = rotation(cls, true);
  auto e = cls->createEntity(0, 0, false);
  e->rotate(30, false, true);
  const auto facing = e->forward;
  for (std::int32_t input : {0, 1}) block->evaluate(e, input, std::numeric_limits<double>::infinity(), {}, nullptr);
  EXPECT_EQ(e->get_rot(), 30);
  EXPECT_EQ(e->forward.x, facing.x);
  EXPECT_EQ(e->forward.y, facing.y);
  // The number sent is 0, not the 30 degrees the entity keeps.
  EXPECT_EQ(probe->log, (std::vector<std::string>{"0:0", "1:0"}));
}

TEST_F(RotationTest, AStaticBodyTurnsKinematicOnceAndCarriesItsRiders) {
  auto wallClass = makeClass(1, "wall");
  auto block = rotation(wallClass, false);
  auto wall = place(wallClass, 1, 0, 0);
  ASSERT_TRUE(bodyOf(wall)->isStatic());
  auto rider = place(makeClass(2, "rider", true), 2, 0, 0);
  wall->attach(rider);
  rider->rotateWithAttacher = true;

  block->evaluate(wall, 0, 90.0, std::nullopt, nullptr);
  block->evaluate(wall, 1, 45.0, std::nullopt, nullptr);
  // The second signal finds the body already kinematic, so the count stays at one over both.
  EXPECT_EQ(traced("Make static body kinematic so it can rotate"), 1u);
  EXPECT_EQ(bodyOf(wall)->get_type(), platform::physics::BodyType::KINEMATIC);
  // The body counts in radians, the entity and its rider in degrees: 90 + 45 = 135 for all three.
  EXPECT_NEAR(bodyOf(wall)->get_rotation(), 135 * M_PI / 180, 1e-9);
  EXPECT_NEAR(rider->get_rot(), 135, 1e-9);
  EXPECT_EQ(probe->log, (std::vector<std::string>{"0:90", "1:135"}));
}

TEST_F(RotationTest, ABadRecordIsReported) {
  auto cls = makeClass(1, "spinner");
  auto node = block<Rotation>("logic.properties.Rotation", cls, Dynamic::record({{"fpv", Dynamic::list({1})}}));
  EXPECT_EQ(traced(" unable to deserialize property:fpv"), 1u);
  EXPECT_FALSE(node->fpv);
  EXPECT_TRUE(cls->disjoin);
  EXPECT_EQ(node->name, "Rotation");
}

}  // namespace
