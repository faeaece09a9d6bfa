// The gamepad router numbers gamepads in order of connection.
#include <SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "platform/app/Gamepad.hpp"
#include "platform/app/Gamepads.hpp"
#include "platform/system/Trace.hpp"
#include "ui/ControllerHandler.hpp"

namespace {

using platform::app::Gamepads;
using platform::system::TraceCapture;
using ui::ControllerHandler;

// Stands in for real hardware: the map's key is the device index, and a pad counts as plugged in
// while it has an entry there.
class PluggedPads : public Gamepads::Backend {
 public:
  // Shares the map: the registry keeps its backend until the reset after the test, past the fixture.
  explicit PluggedPads(std::shared_ptr<std::map<int, Gamepads::DeviceInfo>> present)
      : owner_(std::move(present)), present_(*owner_) {}
  int count() override { return static_cast<int>(present_.size()); }
  std::int32_t deviceIdAt(int index) override {
    const auto it = present_.find(index);
    // An index without a pad yields -1 here and an empty optional from open, so neither lookup
    // inserts an entry as operator[] would.
    return it == present_.end() ? -1 : it->second.deviceId;
  }
  std::optional<Gamepads::DeviceInfo> open(int index) override {
    const auto it = present_.find(index);
    if (it == present_.end()) return std::nullopt;
    return it->second;
  }
  void close(std::int32_t) override {}

 private:
  // Must stay declared before present_: members are initialised in declaration order, and the
  // reference is bound by dereferencing this pointer.
  std::shared_ptr<std::map<int, Gamepads::DeviceInfo>> owner_;
  std::map<int, Gamepads::DeviceInfo>& present_;
};

class ControllerHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override { Gamepads::setBackend(std::make_unique<PluggedPads>(presentOwner)); }
  // Fills the map before sending the event, so that the backend can already answer for the index
  // when the registry handles it.
  void plug(int index, std::int32_t deviceId, const std::string& name) {
    present[index] = {deviceId, name, "guid"};
    SDL_Event e{};
    e.type = SDL_CONTROLLERDEVICEADDED;
    // For an added event SDL puts the device index in this field, not the instance id, which is
    // why the map is keyed by index.
    e.cdevice.which = index;
    Gamepads::instance()->handleEvent(e);
  }
  std::shared_ptr<std::map<int, Gamepads::DeviceInfo>> presentOwner =
      std::make_shared<std::map<int, Gamepads::DeviceInfo>>();
  std::map<int, Gamepads::DeviceInfo>& present = *presentOwner;
};

TEST_F(ControllerHandlerTest, GamepadsAreNumberedFromOneInOrderOfConnection) {
  plug(0, 100, "Early pad");  // before the router exists: never numbered
  auto router = ControllerHandler::get_instance();
  EXPECT_EQ(ControllerHandler::get_instance(), router);
  TraceCapture cap;
  plug(1, 101, "Pad B");
  plug(2, 102, "Pad A");
  EXPECT_TRUE(cap.contains("Connected Controller: Pad B"));
  // Two, although three pads are plugged in: the one added before the router was created is not
  // counted.
  EXPECT_TRUE(cap.contains("Players Connected: 2"));
  EXPECT_TRUE(cap.contains(std::string(34, '*')));
  ASSERT_EQ(router->playerControllers.size(), 2u);
  EXPECT_EQ(router->playerControllers[0].playerId, 1);
  EXPECT_EQ(router->playerControllers[0].gamepad->get_name(), "Pad B");
  EXPECT_EQ(router->playerControllers[1].playerId, 2);

  // The argument is the player number, not the device id: 1 stands for Pad B, whose device id is
  // 101.
  router->onControllerDisconnect(1);
  EXPECT_FALSE(router->isConnected(1));
  EXPECT_TRUE(router->isConnected(2));
  // A second disconnect for the same number finds nobody and only leaves a trace message.
  router->onControllerDisconnect(1);
  EXPECT_TRUE(cap.contains("onControllerDisconnect: no connected controller found."));
  EXPECT_EQ(router->playersConnected, 2);  // never lowered: a pad plugged in again gets a new number
}

}  // namespace
