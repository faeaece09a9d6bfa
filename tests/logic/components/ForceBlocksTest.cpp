// Push Motor, Impulse and Spin Motor: the impulse each direction gives the body, the signal passed on, and what
// happens without a body or with a number the engine must never see.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "ComponentLevel.hpp"
#include "logic/components/Impulse.hpp"
#include "logic/components/Motor.hpp"
#include "logic/components/SpinMotor.hpp"

namespace {

using component_level::Strings;
using platform::physics::Vec2;

// The tests signal blocks of one movable class and read the effect off the body of a single placed
// entity. Each call of make replaces the probe, so sent() reports only what the block made last
// has fired.
class ForceBlocksTest : public component_level::ComponentLevel {
 protected:
  void SetUp() override {
    ComponentLevel::SetUp();
    ball = makeClass(1, "Ball", true);
    // Cleared so that the first block made on the class has to set it, which the table test
    // checks.
    ball->disjoin = false;
    ball->set_physicsRotEnabled(true);
    me = place(ball, 1, 0, 0);
  }
  // The impulse the body took so far: its velocity times its mass.
  Vec2 impulse() const {
    const auto body = bodyOf(me);
    return {body->get_velocity().x * body->get_mass(), body->get_velocity().y * body->get_mass()};
  }
  std::shared_ptr<core::EntityClass> ball;
  std::shared_ptr<core::Entity> me;
};

TEST_F(ForceBlocksTest, EachDirectionGivesOneScaledImpulseAndPassesTheSignalOn) {
  struct Case {
    const char* path;
    std::int32_t index;
    logic::SignalNum num;
    double x, y;
  };
  // The impulse that a signal of 1 gives through the Motor: 10 on input 1 gives 7.1842105263 up
  // the screen, and 2 on input 0 gives twice this value along x.
  const double m = 0.71842105263;
  for (const auto& c : {Case{"logic.components.Motor", 1, 10, 0, -7.1842105263},  // "y" pushes up the screen
                        Case{"logic.components.Motor", 0, 2, 2 * m, 0},
                        Case{"logic.components.Motor", 2, -1, 0, -m},  // forward turned to +y, pushed backwards
                        Case{"logic.components.Motor", 0, std::nullopt, 0, 0},
                        Case{"logic.components.Impulse", 0, 1, 27.3, 0},
                        Case{"logic.components.Impulse", 1, 1, 0, -27.3}}) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.index));
    // The cast to Motor is used for the Impulse path as well, so it relies on Impulse being
    // derived from Motor.
    auto block = make<logic::components::Motor>(c.path, ball);
    ASSERT_TRUE(block);
    EXPECT_TRUE(ball->disjoin);
    // The impulse is worked out from the velocity, so the body must start each case at rest or the
    // previous push would be counted again.
    bodyOf(me)->set_velocity({0, 0});
    // The facing matters for input 2 alone: -1 along (0, 1) gives -m in y, while input 0 still
    // pushes along x and input 1 up the screen.
    me->forward = math::Vector2D(0, 1);
    send(block, me, c.index, c.num);
    EXPECT_NEAR(impulse().x, c.x, 1e-9);
    EXPECT_NEAR(impulse().y, c.y, 1e-9);
    // The output has the same index as the input. A missing number pushes nothing and is passed on
    // as null, not as 0.
    EXPECT_EQ(sent(), Strings{std::to_string(c.index) + ":" + (c.num ? platform::system::num::numberToString(*c.num) : "null")});
  }
}

TEST_F(ForceBlocksTest, ANumberTheEngineMustNotSeeIsTracedAndTheSignalStillPasses) {
  const double inf = std::numeric_limits<double>::infinity();
  auto motor = make<logic::components::Motor>("logic.components.Motor", ball);
  // NaN goes in along x and infinity along the facing, which makes the two refused pushes counted
  // below.
  send(motor, me, 0, std::nan(""));
  me->forward = math::Vector2D(1, 0);
  send(motor, me, 2, inf);
  auto spin = make<logic::components::SpinMotor>("logic.components.SpinMotor", ball);
  send(spin, me, 0, -inf);
  // Exactly zero, with no tolerance: a refused number must not reach the body at all, since one
  // NaN or infinity would stay in its velocity.
  EXPECT_EQ(impulse(), (Vec2{0, 0}));
  EXPECT_EQ(bodyOf(me)->get_angularVel(), 0);
  EXPECT_EQ(traced("ERROR - refusing push of"), 2u);
  EXPECT_EQ(traced("ERROR - refusing spin force:-Infinity"), 1u);
  // The motor's signals went to the probe that the second make replaced, so the log holds the spin
  // block's two outputs alone.
  EXPECT_EQ(sent(), (Strings{"0:-Infinity", "1:0"}));  // the spin block's probe: force, then spin
}

TEST_F(ForceBlocksTest, TheSpinMotorTurnsTheBodyAndReportsTurnsPerSecond) {
  auto spin = make<logic::components::SpinMotor>("logic.components.SpinMotor", ball);
  const double inertia = bodyOf(me)->get_inertia();
  // This impulse divided by the inertia gives 2 * pi radians per second, so the reported speed, 2
  // * pi * 0.159155, is about 1 turn per second.
  send(spin, me, 0, 2 * std::numbers::pi * inertia);
  ASSERT_EQ(probe->log.size(), 2u);
  EXPECT_EQ(probe->log[0], "0:" + platform::system::num::numberToString(2 * std::numbers::pi * inertia));
  // The first two characters are the output index and the colon, so the number starts at position
  // 2.
  EXPECT_NEAR(std::stod(probe->log[1].substr(2)), 2 * std::numbers::pi * 0.159155, 1e-9);
}

TEST_F(ForceBlocksTest, WithoutABodyTheBlocksTraceAndStillPass) {
  auto ghost = makeClass(2, "Ghost");
  auto loose = ghost->createEntity(0, 0, false);  // never built into the space
  struct Case {
    const char* path;
    const char* trace;
    Strings out;
  };
  for (const auto& c : {Case{"logic.components.Motor", "ERROR - cannot add force to non-physics object", {"2:4"}},
                        Case{"logic.components.Impulse", "ERROR - cannot add impluse to non-physical object", {"2:4"}},
                        Case{"logic.components.SpinMotor", "ERROR - cannot add force to non-physics object",
                             {"0:4", "1:0"}}}) {
    SCOPED_TRACE(c.path);
    // Emptied for each case because Motor and SpinMotor trace the same text, and a count over all
    // cases would be 2.
    trace.clear();
    auto block = make<logic::Node>(c.path, ghost);
    // The number of expected outputs picks the input: one for the push blocks, signalled on input
    // 2, and two for the spin block, signalled on input 0.
    send(block, loose, c.out.size() == 1 ? 2 : 0, 4);
    EXPECT_EQ(traced(c.trace), 1u);
    EXPECT_EQ(sent(), c.out);
  }
}

TEST_F(ForceBlocksTest, AClassThatDoesNotMoveShowsWhyOnTheBlock) {
  auto wall = makeClass(3, "Wall");
  struct Case {
    const char* path;
    const char* message;
  };
  for (const auto& c : {Case{"logic.components.Motor", "Motors only effect movable objects."},
                        Case{"logic.components.SpinMotor", "Motors only effect movable objects."},
                        Case{"logic.components.Impulse", "This object is not movable, so Impulse will have no effect."}}) {
    auto still = logic::Node::create(c.path, wall, platform::Dynamic());
    // The message comes from the class alone, as no entity of Wall is placed; for a class that
    // moves it stays unset.
    still->validate();
    EXPECT_EQ(still->errorMessage, c.message);
    auto moving = logic::Node::create(c.path, ball, platform::Dynamic());
    moving->validate();
    EXPECT_FALSE(moving->errorMessage);
  }
}

}  // namespace
