// The Point At block: x and y latched per entity for one logic frame, the turn the short way round, the
// forward offset, a static body made kinematic, and points that must never reach the entity.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "ComponentLevel.hpp"
#include "logic/components/PointAt.hpp"

namespace {

using component_level::Strings;
using logic::components::PointAt;
using platform::Dynamic;

class PointAtTest : public component_level::ComponentLevel {
 protected:
  void SetUp() override {
    ComponentLevel::SetUp();
    turner = makeClass(1, "Turner", true);
    turner->disjoin = false;
    me = place(turner, 1, 100, 100);  // origin (116, 116)
    block = make<PointAt>("logic.components.PointAt", turner);
  }
  // A point 100 px from the entity's origin at `degrees`.
  static std::pair<double, double> towards(double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    return {116 + 100 * std::cos(a), 116 + 100 * std::sin(a)};
  }
  std::shared_ptr<core::EntityClass> turner;
  std::shared_ptr<core::Entity> me;
  std::shared_ptr<PointAt> block;
};

TEST_F(PointAtTest, TurnsOnceBothValuesOfOneFrameAreIn) {
  send(block, me, 0, 116);
  EXPECT_TRUE(sent().empty());
  send(block, me, 1, 200);  // straight below
  EXPECT_EQ(sent(), Strings{"0:90"});
  EXPECT_NEAR(me->get_rot(), 90, 1e-9);

  ++game::World::frame;
  send(block, me, 1, 16);  // the y of the last frame is gone: y then x
  send(block, me, 0, 116);
  EXPECT_EQ(sent(), Strings{"0:-90"});

  ++game::World::frame;
  send(block, me, 0, 0);
  ++game::World::frame;
  send(block, me, 1, 116);  // x came a frame earlier
  send(block, me, 0, std::nullopt);  // an absent x leaves the latch unready
  EXPECT_TRUE(sent().empty());
  EXPECT_NEAR(me->get_rot(), -90, 1e-9);
}

TEST_F(PointAtTest, TheTargetWrapsTheShortWayAndTheForwardOffsetComesOff) {
  struct Case {
    const char* name;
    double rotation;
    double forwardRadians;
    std::pair<double, double> point;
    bool skipRot;
    const char* rot;
    double after;
  };
  for (const auto& c : {Case{"left", 0, 0, {16, 116}, false, "0:180", 180},
                        Case{"short way", 170, 0, towards(-170.5), false, "0:190", 190},
                        Case{"short way back", -170, 0, towards(170.5), false, "0:-190", -190},
                        Case{"forward offset", 0, -std::numbers::pi / 2, {216, 116}, false, "0:0", 90},
                        Case{"skipRot", 30, 0, {116, 216}, true, "0:90", 30}}) {
    SCOPED_TRACE(c.name);
    ++game::World::frame;
    block->skipRot = c.skipRot;
    me->forwardRadians = c.forwardRadians;
    me->rotate(c.rotation, false, true);
    send(block, me, 0, c.point.first);
    send(block, me, 1, c.point.second);
    EXPECT_EQ(sent(), Strings{c.rot});
    EXPECT_NEAR(me->get_rot(), c.after, 1e-9);
  }
}

TEST_F(PointAtTest, AStaticBodyTurnsKinematicAndBadPointsAreRefused) {
  auto post = makeClass(2, "Post");
  auto still = place(post, 2, 100, 100);
  auto onPost = make<PointAt>("logic.components.PointAt", post);
  EXPECT_TRUE(post->disjoin);
  ASSERT_TRUE(bodyOf(still)->isStatic());
  send(onPost, still, 0, std::numeric_limits<double>::infinity());
  send(onPost, still, 0, 116);
  send(onPost, still, 1, std::nan(""));
  EXPECT_EQ(traced("ERROR - refusing point at x:Infinity"), 1u);
  EXPECT_EQ(traced("ERROR - refusing point at y:"), 1u);
  EXPECT_TRUE(sent().empty());
  send(onPost, still, 1, 200);
  EXPECT_EQ(traced("Make static body kinematic so it can rotate to PointAt"), 1u);
  EXPECT_TRUE(bodyOf(still)->isKinematic());
  EXPECT_EQ(sent(), Strings{"0:90"});
  EXPECT_NEAR(still->get_rot(), 90, 1e-9);
}

}  // namespace
