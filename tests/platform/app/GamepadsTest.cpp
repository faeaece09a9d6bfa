/*
 * Drives the gamepad registry with hand-made SDL controller events over a fake backend and checks
 * what the registry and its pads report. A test first puts a pad into the shared fake map, then
 * sends the added event, which makes the registry look the device up there. Connects are heard on
 * the registry, buttons and axes on the pad, and a disconnect on both. One test sends the same
 * events through the application instead, and the last checks the names and index values.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/app/Application.hpp"
#include "platform/app/FakeGamepads.hpp"
#include "platform/app/Gamepads.hpp"
#include "platform/system/Trace.hpp"

namespace gamepads_test {
using namespace platform;
using app::GamepadAxis;
using app::GamepadButton;
using app::GamepadEvent;
using app::Gamepads;

using fake_gamepads::axisEvent;
using fake_gamepads::buttonEvent;
using fake_gamepads::deviceEvent;
using fake_gamepads::FakeBackend;
using fake_gamepads::FakePads;

class GamepadsTest : public ::testing::Test {
 protected:
  // The tests count on pad ids starting at 0 again each time. The backend shares ownership of the
  // pads, so it can outlive the fixture.
  void SetUp() override { Gamepads::setBackend(std::make_unique<FakeBackend>(padsOwner)); }

  // What the registry and one pad report, as "type:detail" lines.
  void record(events::EventDispatcher& target) {
    // One recorder serves registry and pad alike: a type the target does not send simply adds no
    // line. Recording on both puts their lines into the same list in order of arrival.
    for (const char* type : {"connect", "disconnect", "buttonDown", "buttonUp", "axisMove"}) {
      target.addEventListener(type, events::Listener([this](events::Event& e) {
                                auto& g = static_cast<GamepadEvent&>(e);
                                std::string line = e.get_type() + ":" + std::to_string(g.get_gamepad()->get_id());
                                // A negative button or axis index means the event is not about
                                // one, so a connect stays "connect:0" while a press becomes
                                // "buttonDown:0:A".
                                if (g.get_button() >= 0) line += ":" + GamepadButton::toString(g.get_button());
                                if (g.get_axis() >= 0)
                                  line +=
                                      ":" + GamepadAxis::toString(g.get_axis()) + "=" + std::to_string(g.get_value());
                                seen.push_back(line);
                              }));
    }
  }

  std::shared_ptr<FakePads> padsOwner = std::make_shared<FakePads>();
  // Bound to the object padsOwner holds, so padsOwner must stay declared before it.
  FakePads& pads = *padsOwner;
  std::vector<std::string> seen;
};

TEST_F(GamepadsTest, PadsPresentAtStartAreListedButNotAnnounced) {
  // The map key is the device index; 100 is the device id, which is a different number from the
  // registry's own pad id.
  pads.present[0] = {100, "Pad at start", "guid-0"};
  auto& registry = *Gamepads::instance();
  // Recording starts before the scan so that an announcement made by it would be caught.
  record(registry);
  registry.scanPresent();
  registry.handleEvent(deviceEvent(SDL_CONTROLLERDEVICEADDED, 0));  // SDL's own report of the same pad
  // The scan and the added event name the same device, so it must be listed once.
  ASSERT_EQ(registry.devices().size(), 1u);
  EXPECT_EQ(registry.devices()[0]->get_name(), "Pad at start");
  EXPECT_TRUE(seen.empty());

  pads.present[1] = {101, "Later pad", "guid-1"};
  registry.handleEvent(deviceEvent(SDL_CONTROLLERDEVICEADDED, 1));
  // The id is 1 because the unannounced pad already took 0.
  EXPECT_EQ(seen, std::vector<std::string>{"connect:1"});
  const auto later = registry.get(1);
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->get_name(), "Later pad");
  EXPECT_EQ(later->get_guid(), "guid-1");
}

TEST_F(GamepadsTest, ButtonsAndAxesReportOnThePad) {
  pads.present[0] = {7, "Pad", "g"};
  auto& registry = *Gamepads::instance();
  // An added event carries the device index, here 0, while the button and axis events below carry
  // the device id, here 7.
  registry.handleEvent(deviceEvent(SDL_CONTROLLERDEVICEADDED, 0));
  const auto pad = registry.get(0);
  ASSERT_NE(pad, nullptr);
  record(*pad);

  registry.handleEvent(buttonEvent(7, SDL_CONTROLLER_BUTTON_A, true));
  EXPECT_TRUE(pad->isButtonDown(GamepadButton::A));
  registry.handleEvent(buttonEvent(7, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true));
  registry.handleEvent(buttonEvent(7, SDL_CONTROLLER_BUTTON_A, false));
  EXPECT_FALSE(pad->isButtonDown(GamepadButton::A));
  EXPECT_EQ(seen, (std::vector<std::string>{"buttonDown:0:A", "buttonDown:0:DPAD_RIGHT", "buttonUp:0:A"}));

  struct AxisCase {
    int axis;
    Sint16 raw;
    double value;
  };
  // Raw values are divided by 32767, so 16384 gives about 0.50002. The range is uneven: -32768
  // would come out just below -1 and is held at -1.0. A trigger has no negative side, so -5
  // becomes 0.
  for (const AxisCase& c :
       {AxisCase{GamepadAxis::LEFT_X, 32767, 1.0}, AxisCase{GamepadAxis::LEFT_Y, -32768, -1.0},
        AxisCase{GamepadAxis::RIGHT_X, 0, 0.0}, AxisCase{GamepadAxis::RIGHT_Y, 16384, 16384 / 32767.0},
        AxisCase{GamepadAxis::TRIGGER_LEFT, 32767, 1.0}, AxisCase{GamepadAxis::TRIGGER_RIGHT, -5, 0.0},
        AxisCase{GamepadAxis::TRIGGER_RIGHT, 8192, 8192 / 32767.0}}) {
    seen.clear();
    registry.handleEvent(axisEvent(7, c.axis, c.raw));
    // Even the raw 0 on an axis that has not moved before must give one event.
    ASSERT_EQ(seen.size(), 1u) << c.axis;
    EXPECT_DOUBLE_EQ(pad->axisValue(c.axis), c.value) << GamepadAxis::toString(c.axis) << " " << c.raw;
  }

  seen.clear();
  registry.handleEvent(buttonEvent(99, SDL_CONTROLLER_BUTTON_B, true));  // no such pad
  registry.handleEvent(axisEvent(7, 40, 100));                           // no such axis
  EXPECT_TRUE(seen.empty());
}

TEST_F(GamepadsTest, UnpluggedPadSaysSoAndComesBackWithANewId) {
  pads.present[0] = {50, "Pad", "g"};
  auto& registry = *Gamepads::instance();
  record(registry);
  registry.handleEvent(deviceEvent(SDL_CONTROLLERDEVICEADDED, 0));
  const auto first = registry.get(0);
  ASSERT_NE(first, nullptr);
  // Kept apart from seen, which records the registry, to show that the pad itself also reports the
  // disconnect.
  std::vector<std::string> padSaw;
  first->addEventListener("disconnect", events::Listener([&](events::Event& e) { padSaw.push_back(e.get_type()); }));

  // The device leaves the fake first, as it would be gone by the time of the report. The removed
  // event names it by device id 50, not by index 0.
  pads.present.erase(0);
  registry.handleEvent(deviceEvent(SDL_CONTROLLERDEVICEREMOVED, 50));
  EXPECT_EQ(padSaw, std::vector<std::string>{"disconnect"});
  // The pad the test still holds can be asked for its state after the registry has dropped it.
  EXPECT_FALSE(first->get_connected());
  EXPECT_TRUE(registry.devices().empty());
  EXPECT_EQ(pads.closed, std::vector<std::int32_t>{50});

  // SDL gives the device a new id when it comes back; we give the pad a new one too.
  pads.present[0] = {51, "Pad", "g"};
  registry.handleEvent(deviceEvent(SDL_CONTROLLERDEVICEADDED, 0));
  EXPECT_EQ(seen, (std::vector<std::string>{"connect:0", "disconnect:0", "connect:1"}));
  // The old id 0 is not given out again, so a remembered id cannot come to mean another
  // connection.
  EXPECT_EQ(registry.get(0), nullptr);
  ASSERT_NE(registry.get(1), nullptr);
  registry.handleEvent(deviceEvent(SDL_CONTROLLERDEVICEREMOVED, 50));  // stale: nothing
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(GamepadsTest, TheApplicationPassesControllerEventsOn) {
  app::Application application(app::Application::headlessConfig());
  pads.present[0] = {9, "Pad", "g"};
  auto& registry = *Gamepads::instance();
  record(registry);
  application.handleEvent(deviceEvent(SDL_CONTROLLERDEVICEADDED, 0));
  ASSERT_EQ(seen, std::vector<std::string>{"connect:0"});
  // The pad exists only after its connect, so its recorder can be added no earlier.
  record(*registry.get(0));
  application.handleEvent(buttonEvent(9, SDL_CONTROLLER_BUTTON_START, true));
  application.handleEvent(axisEvent(9, SDL_CONTROLLER_AXIS_LEFTX, -32768));
  application.handleEvent(deviceEvent(SDL_CONTROLLERDEVICEREMOVED, 9));
  // The disconnect appears twice, once from the pad and once from the registry. The axis value has
  // six decimals because std::to_string writes it.
  EXPECT_EQ(seen, (std::vector<std::string>{"connect:0", "buttonDown:0:START", "axisMove:0:LEFT_X=-1.000000",
                                            "disconnect:0", "disconnect:0"}));
}

TEST(GamepadNamesTest, ButtonAndAxisNames) {
  // Listed in index order, so the position in the array is the button index. It needs an entry for
  // each index below COUNT.
  const char* buttons[] = {"A",
                           "B",
                           "X",
                           "Y",
                           "BACK",
                           "GUIDE",
                           "START",
                           "LEFT_STICK",
                           "RIGHT_STICK",
                           "LEFT_SHOULDER",
                           "RIGHT_SHOULDER",
                           "DPAD_UP",
                           "DPAD_DOWN",
                           "DPAD_LEFT",
                           "DPAD_RIGHT"};
  for (int i = 0; i < GamepadButton::COUNT; ++i) EXPECT_EQ(GamepadButton::toString(i), buttons[i]);
  // 15 is the first index past the names and -1 lies before them; both give a text with the number
  // in it.
  EXPECT_EQ(GamepadButton::toString(15), "UNKNOWN (15)");
  EXPECT_EQ(GamepadButton::toString(-1), "UNKNOWN (-1)");
  EXPECT_EQ(GamepadAxis::toString(GamepadAxis::TRIGGER_RIGHT), "TRIGGER_RIGHT");
  // Our indexes are SDL's, so nothing is translated on the way.
  EXPECT_EQ(GamepadButton::DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  // The last button and the last axis are compared with SDL's, which would show a shift in the
  // numbering before them.
  EXPECT_EQ(GamepadAxis::TRIGGER_RIGHT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
}

}  // namespace gamepads_test
