// The gamepad router numbers gamepads in order of connection and puts Controller blocks onto their pad.
#include <gtest/gtest.h>

#include <memory>

#include "core/EntityClass.hpp"
#include "input/ControllerHandler.hpp"
#include "logic/triggers/Controller.hpp"
#include "platform/app/FakeGamepads.hpp"
#include "platform/app/Gamepad.hpp"
#include "platform/app/GamepadEvent.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/system/Trace.hpp"

namespace controller_handler_test {

using logic::triggers::Controller;
using logic::triggers::ControllerEvent;
using platform::Dynamic;
using platform::system::TraceCapture;
using ui::ControllerHandler;

class ControllerHandlerTest : public ::testing::Test {
 protected:
  // A block for the A button of the given controller id, entered in the router as the factory does.
  std::shared_ptr<Controller> aButtonBlock(int controllerId) {
    const Dynamic record = Dynamic::object();
    record.setField("controllerId", controllerId);
    record.setField("buttonId", 6);
    return Controller::create(cls, record);
  }
  // Whether a press of A on the pad reached the block (and leaves the block as it was).
  bool reaches(std::int32_t deviceId, Controller& block) {
    block.state.event = ControllerEvent::None;
    pads.button(deviceId, platform::app::GamepadButton::A, true);
    return block.state.event == ControllerEvent::ButtonDown;
  }

  fake_gamepads::PadDriver pads;
  logic::EntityClassPtr cls = core::EntityClass::create(3);
};

TEST_F(ControllerHandlerTest, GamepadsAreNumberedFromOneInOrderOfConnection) {
  pads.plug(100, "Early pad");  // before the router exists: never numbered
  auto router = ControllerHandler::get_instance();
  EXPECT_EQ(ControllerHandler::get_instance(), router);
  TraceCapture cap;
  pads.plug(101, "Pad B");
  pads.plug(102, "Pad A");
  EXPECT_TRUE(cap.contains("Connected Controller: Pad B"));
  EXPECT_TRUE(cap.contains("Players Connected: 2"));
  EXPECT_TRUE(cap.contains(std::string(34, '*')));
  ASSERT_EQ(router->playerControllers.size(), 2u);
  EXPECT_EQ(router->playerControllers[0].playerId, 1);
  EXPECT_EQ(router->playerControllers[0].gamepad->get_name(), "Pad B");
  EXPECT_EQ(router->playerControllers[1].playerId, 2);

  router->onControllerDisconnect(1);
  EXPECT_FALSE(router->isConnected(1));
  EXPECT_TRUE(router->isConnected(2));
  router->onControllerDisconnect(1);
  EXPECT_TRUE(cap.contains("onControllerDisconnect: no connected controller found."));
  EXPECT_EQ(router->playersConnected, 2);  // never lowered: a pad plugged in again gets a new number
}

TEST_F(ControllerHandlerTest, BlocksMeetTheirPadWhicheverComesFirst) {
  const auto router = ControllerHandler::get_instance();
  const auto early = aButtonBlock(1);
  const auto second = aButtonBlock(2);
  TraceCapture cap;
  pads.plug(100);
  EXPECT_TRUE(cap.contains("ControllerHandler:addHandlers"));
  EXPECT_TRUE(reaches(100, *early));
  EXPECT_FALSE(reaches(100, *second));

  const auto late = aButtonBlock(1);  // its pad is there already: attached at registration
  EXPECT_TRUE(reaches(100, *late));

  router->registerNode(late, false);
  EXPECT_TRUE(cap.contains("Error! refusing to register duplicate Controller node"));
  EXPECT_EQ(router->localNodes.size(), 3u);

  // Unplugged and plugged in again, the pad is controller 2: blocks set to 1 no longer hear it.
  pads.unplug(100);
  pads.plug(100);
  EXPECT_TRUE(router->isConnected(2));
  EXPECT_FALSE(reaches(100, *early));
  EXPECT_TRUE(reaches(100, *second));
}

TEST_F(ControllerHandlerTest, RemovedHandlersStopTheSignals) {
  const auto router = ControllerHandler::get_instance();
  pads.plug(100);
  const auto block = aButtonBlock(1);
  const auto other = aButtonBlock(1);
  ASSERT_TRUE(reaches(100, *block));

  TraceCapture cap;
  ControllerHandler::removeHandlers(router->playerControllers[0], block);
  EXPECT_TRUE(cap.contains("ControllerHandler:removeHandlers"));
  EXPECT_FALSE(reaches(100, *block));
  EXPECT_TRUE(reaches(100, *other));

  other->cleanup();  // leaves the router and the pad
  EXPECT_FALSE(reaches(100, *other));
  EXPECT_EQ(router->localNodes.size(), 1u);
  router->unregisterNode(other, false);
  EXPECT_TRUE(cap.contains("Error! unable to unregister missing Controller node"));
}

TEST_F(ControllerHandlerTest, TheRouterDoesNotKeepDroppedBlocksAlive) {
  const auto router = ControllerHandler::get_instance();
  pads.plug(100);
  std::weak_ptr<Controller> dropped = aButtonBlock(1);  // never cleaned up, only let go
  EXPECT_TRUE(dropped.expired());
  // Its listeners on the pad went quiet with it; the pad's events still reach the others.
  const auto kept = aButtonBlock(1);
  EXPECT_TRUE(reaches(100, *kept));
  EXPECT_EQ(router->localNodes.size(), 1u);
}

TEST_F(ControllerHandlerTest, UnpluggedPadsNobodyReportedAreKeptUpToABound) {
  const auto router = ControllerHandler::get_instance();
  const int cycles = static_cast<int>(ControllerHandler::kMaxStaleControllers) + 6;
  TraceCapture cap;
  for (int k = 0; k < cycles; ++k) {
    pads.plug(200 + k);
    pads.unplug(200 + k);
  }
  pads.plug(999);
  // Without a Disconnected block an unplugged pad still counts as connected, but only the newest ones are kept.
  EXPECT_EQ(router->playerControllers.size(), ControllerHandler::kMaxStaleControllers + 1);
  EXPECT_FALSE(router->isConnected(1));
  EXPECT_TRUE(router->isConnected(cycles));
  EXPECT_TRUE(router->isConnected(cycles + 1));
  EXPECT_TRUE(cap.contains("forgetting unplugged controller #1 "));
}

}  // namespace controller_handler_test
