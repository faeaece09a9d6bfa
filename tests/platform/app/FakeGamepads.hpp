#pragma once
// Gamepads for tests: a backend whose pads the test plugs in and out, and SDL's controller events to feed the
// registry with, as the application would.
#include <SDL.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/Gamepads.hpp"

namespace fake_gamepads {

using platform::app::Gamepads;

// Pads plugged in by the test: device index → the device's id and name.
struct FakePads {
  std::map<int, Gamepads::DeviceInfo> present;
  std::vector<std::int32_t> closed;
};

class FakeBackend : public Gamepads::Backend {
 public:
  // Shares the pads: the registry keeps its backend until the reset after the test, past the fixture.
  explicit FakeBackend(std::shared_ptr<FakePads> pads) : owner_(std::move(pads)), pads_(*owner_) {}
  int count() override { return static_cast<int>(pads_.present.size()); }
  std::int32_t deviceIdAt(int index) override {
    const auto it = pads_.present.find(index);
    return it == pads_.present.end() ? -1 : it->second.deviceId;
  }
  std::optional<Gamepads::DeviceInfo> open(int index) override {
    const auto it = pads_.present.find(index);
    if (it == pads_.present.end()) return std::nullopt;
    return it->second;
  }
  void close(std::int32_t deviceId) override { pads_.closed.push_back(deviceId); }

 private:
  std::shared_ptr<FakePads> owner_;
  FakePads& pads_;
};

inline SDL_Event deviceEvent(Uint32 type, Sint32 which) {
  SDL_Event e{};
  e.type = type;
  e.cdevice.which = which;
  return e;
}

inline SDL_Event axisEvent(SDL_JoystickID which, int axis, Sint16 value) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.which = which;
  e.caxis.axis = static_cast<Uint8>(axis);
  e.caxis.value = value;
  return e;
}

inline SDL_Event buttonEvent(SDL_JoystickID which, int button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.which = which;
  e.cbutton.button = static_cast<Uint8>(button);
  e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

// Installs the fake backend and plugs, unplugs and works pads through the registry's SDL entry point. A pad is
// named by its device id; each is plugged in at its own device index.
class PadDriver {
 public:
  PadDriver() { Gamepads::setBackend(std::make_unique<FakeBackend>(padsOwner)); }

  void plug(std::int32_t deviceId, const std::string& name = "Pad") {
    const int index = nextIndex_++;
    pads.present[index] = {deviceId, name, "guid"};
    Gamepads::instance()->handleEvent(deviceEvent(SDL_CONTROLLERDEVICEADDED, index));
  }
  void unplug(std::int32_t deviceId) {
    std::erase_if(pads.present, [&](const auto& entry) { return entry.second.deviceId == deviceId; });
    Gamepads::instance()->handleEvent(deviceEvent(SDL_CONTROLLERDEVICEREMOVED, deviceId));
  }
  void button(std::int32_t deviceId, int button, bool down) {
    Gamepads::instance()->handleEvent(buttonEvent(deviceId, button, down));
  }
  void axis(std::int32_t deviceId, int axis, Sint16 raw) {
    Gamepads::instance()->handleEvent(axisEvent(deviceId, axis, raw));
  }
  // An axis event with an exact value (or one SDL never sends), dispatched on the pad itself.
  void axisValue(std::int32_t deviceId, int axis, double value) {
    const auto pad = Gamepads::instance()->byDeviceId(deviceId);
    if (pad)
      pad->dispatchEvent(
          std::make_shared<platform::app::GamepadEvent>(platform::app::GamepadEvent::AXIS_MOVE, pad, -1, axis, value));
  }

  std::shared_ptr<FakePads> padsOwner = std::make_shared<FakePads>();
  FakePads& pads = *padsOwner;

 private:
  int nextIndex_ = 0;
};

}  // namespace fake_gamepads
