// The Controller trigger, driven by synthetic gamepad events through the platform layer and the router, and by
// the class's think frame after frame.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/World.hpp"
#include "input/ControllerHandler.hpp"
#include "logic/GraphFixture.hpp"
#include "logic/triggers/Controller.hpp"
#include "platform/app/FakeGamepads.hpp"
#include "platform/app/Gamepad.hpp"

namespace controller_trigger_test {

using logic::triggers::Controller;
using platform::Dynamic;
using platform::app::GamepadButton;
using ui::ControllerHandler;
using Signals = std::vector<std::string>;

constexpr std::int32_t kPad = 100;  // device id of the first pad: controller 1

class ControllerTest : public graph_fixture::GraphTest {
 protected:
  ControllerTest() {
    ControllerHandler::get_instance();  // the router exists before any pad arrives
    entity->running = true;
    other->running = true;
  }

  // A block of the class, built from a saved record as a loaded graph builds it, with its outputs probed.
  std::shared_ptr<Controller> block(int buttonId, bool repeat = false, int controllerId = 1) {
    const Dynamic record = Dynamic::object();
    record.setField("controllerId", controllerId);
    record.setField("buttonId", buttonId);
    record.setField("repeat", repeat);
    auto made = std::static_pointer_cast<Controller>(logic::Node::create("logic.triggers.Controller", cls, record));
    cls->triggers.push_back(made);
    const auto sink = probe("P");
    for (std::size_t k = 0; k < made->outputs.size(); ++k) link(made, k, sink, k);
    return made;
  }
  // One logic frame: both entities of the class think. Returns the signals it fired.
  Signals step() {
    log.clear();
    game::World::frame += 1;
    cls->think(entity, 0);
    cls->think(other, 0);
    return log;
  }

  fake_gamepads::PadDriver pads;
  std::shared_ptr<core::Entity> other = testsupport::entityOf(cls, -3);
};

TEST_F(ControllerTest, AxisFiresWholePercentagesOfChangesAboveTheSensitivity) {
  const auto stick = block(0);
  EXPECT_EQ(stick->get_status(), "Left Stick X");
  ASSERT_EQ(stick->outputs.size(), 1u);
  pads.plug(kPad);

  struct Move {
    int axis;
    double value;
    Signals fired;
  };
  const Move moves[] = {
      {0, 0.005, {}},                      // a fresh axis counts as 0: too small a change
      {0, 0.505, {"P:0:50", "P:0:50"}},    // every entity of the class, cut toward zero
      {0, 0.51, {}},                       // 0.005 from the last accepted value
      {1, 0.9, {}},                        // another axis
      {0, 0, {"P:0:0", "P:0:0"}},
      {0, -0.999, {"P:0:-99", "P:0:-99"}},
  };
  for (const auto& m : moves) {
    pads.axisValue(kPad, m.axis, m.value);
    EXPECT_EQ(step(), m.fired) << m.axis << " " << m.value;
    EXPECT_EQ(step(), Signals{}) << "a delivered state goes stale in the next frame";
    EXPECT_FALSE(stick->get_active());
  }
  pads.axis(kPad, 0, 32767);  // through SDL's raw values
  EXPECT_EQ(step(), (Signals{"P:0:100", "P:0:100"}));
}

TEST_F(ControllerTest, ButtonsFireDownOnPressAndUpOnRelease) {
  const auto a = block(6);
  EXPECT_EQ(a->get_status(), "A Button");
  ASSERT_EQ(a->outputs.size(), 2u);
  pads.plug(kPad);

  pads.button(kPad, GamepadButton::A, true);
  EXPECT_EQ(step(), (Signals{"P:0:1", "P:0:1"}));
  EXPECT_EQ(step(), Signals{});
  pads.button(kPad, GamepadButton::A, false);
  EXPECT_EQ(step(), (Signals{"P:1:1", "P:1:1"}));
  EXPECT_EQ(step(), Signals{});

  // Only the last event before a frame counts.
  pads.button(kPad, GamepadButton::A, true);
  pads.button(kPad, GamepadButton::A, false);
  EXPECT_EQ(step(), (Signals{"P:1:1", "P:1:1"}));

  trace.clear();
  pads.button(kPad, GamepadButton::B, true);
  EXPECT_TRUE(trace.contains("on button down:B"));
  EXPECT_EQ(step(), Signals{});
}

TEST_F(ControllerTest, RepeatFiresDownEveryFrameWhileHeld) {
  const auto a = block(6, true);
  pads.plug(kPad);
  pads.button(kPad, GamepadButton::A, true);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(step(), (Signals{"P:0:1", "P:0:1"})) << k;
  pads.button(kPad, GamepadButton::A, false);
  EXPECT_EQ(step(), (Signals{"P:1:1", "P:1:1"}));
  EXPECT_EQ(step(), Signals{});
  EXPECT_FALSE(a->get_active());
}

TEST_F(ControllerTest, ConnectedFiresOnceForTheFirstEntityThatThinks) {
  pads.plug(kPad);
  const auto known = block(21);
  EXPECT_EQ(known->get_status(), "Connected");
  EXPECT_EQ(step(), Signals{"P:0:1"});
  EXPECT_EQ(step(), Signals{});
  known->reset(false);  // a new level
  EXPECT_EQ(step(), Signals{"P:0:1"});

  // Set to a pad that is not there yet: nothing until it connects, then once.
  cls->triggers.clear();
  const auto waiting = block(21, false, 2);
  EXPECT_EQ(step(), Signals{});
  EXPECT_TRUE(trace.contains("Error - None event found in Controller eval!"));
  EXPECT_EQ(step(), Signals{});
  EXPECT_FALSE(waiting->get_active());
  pads.plug(kPad + 1);
  EXPECT_EQ(step(), Signals{"P:0:1"});
  EXPECT_EQ(step(), Signals{});
}

TEST_F(ControllerTest, DisconnectedFiresOnceAndLeavesTheRouter) {
  const auto router = ControllerHandler::get_instance();
  const auto gone = block(22);
  pads.plug(kPad);
  pads.unplug(kPad);
  EXPECT_EQ(step(), (Signals{"P:0:1", "P:0:1"}));
  EXPECT_EQ(step(), Signals{});
  EXPECT_FALSE(router->isConnected(1));
  EXPECT_TRUE(router->localNodes.empty());

  pads.plug(kPad);  // back as controller 2; the block stays out
  pads.unplug(kPad);
  EXPECT_EQ(step(), Signals{});
}

TEST_F(ControllerTest, ANewControllerIdMovesTheBlockToThatPad) {
  const auto a = block(6);
  pads.plug(kPad);
  pads.plug(kPad + 1);
  a->set_controllerId(2);
  EXPECT_EQ(a->name, "Controller 2");
  pads.button(kPad, GamepadButton::A, true);
  EXPECT_EQ(step(), Signals{});
  pads.button(kPad + 1, GamepadButton::A, true);
  EXPECT_EQ(step(), (Signals{"P:0:1", "P:0:1"}));
}

TEST_F(ControllerTest, ASavedRecordIsRestoredAndRegisteredOnce) {
  const auto b = block(7, true, 2);
  EXPECT_EQ(b->get_controllerId(), 2);
  EXPECT_EQ(b->get_buttonId(), 7);
  EXPECT_TRUE(b->repeat);
  EXPECT_EQ(b->name, "Controller 2");
  EXPECT_EQ(b->get_status(), "B Button");
  EXPECT_FALSE(trace.contains("Error!"));
  EXPECT_EQ(ControllerHandler::get_instance()->localNodes.size(), 1u);
  const Dynamic saved = b->data();
  EXPECT_EQ(saved.field("controllerId").toInt(), 2);
  EXPECT_EQ(saved.field("buttonId").toInt(), 7);
  EXPECT_TRUE(saved.field("repeat").asBool());
}

// Indexes the tables do not hold land on no block, however they arrive: newer pads report buttons past the 15
// of the table, and button 16 or 15 would otherwise reach the connection events (22 − 6, 21 − 6).
TEST_F(ControllerTest, InputOutsideTheTablesIsTracedAndSkipped) {
  const auto stick = block(0);
  const auto gone = block(22);
  const auto a = block(6);
  pads.plug(kPad);
  step();  // nothing waits

  pads.button(kPad, 16, true);
  pads.button(kPad, 15, false);
  EXPECT_TRUE(trace.contains("on button down:UNKNOWN (16)"));
  pads.axisValue(kPad, 22, 0.5);
  EXPECT_TRUE(trace.contains("ignoring axis 22"));
  pads.axisValue(kPad, 0, std::nan(""));
  EXPECT_TRUE(trace.contains("ignoring axis 0 value"));
  EXPECT_EQ(step(), Signals{});

  for (int refused : {-1, 23, 1000}) {
    EXPECT_EQ(a->set_buttonId(refused), 6) << refused;
    EXPECT_EQ(a->get_buttonId(), 6);
  }
  const Dynamic record = Dynamic::object();
  record.setField("buttonId", 99);
  const auto fromBadRecord = Controller::create(cls, record);
  EXPECT_EQ(fromBadRecord->get_buttonId(), 0);
  EXPECT_TRUE(trace.contains("refusing button id 99"));
}

}  // namespace controller_trigger_test
