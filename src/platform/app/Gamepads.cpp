/*
 * Keeps the list of connected pads and turns SDL controller events into GamepadEvents. handleEvent
 * finds the pad by device id, updates its stored state and then dispatches, so listeners that
 * query the pad see the new value. Opening and closing go through a replaceable Backend, whose
 * default wraps SDL and owns the controller handles. startSystem and stopSystem bracket the use of
 * SDL's subsystem, and the static functions all work on the one instance.
 */
#include "platform/app/Gamepads.hpp"

#include <SDL.h>

#include <algorithm>
#include <map>

#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace platform::app {

namespace {

class SdlBackend : public Gamepads::Backend {
 public:
  ~SdlBackend() override {
    // After SDL has shut down its controllers are gone already.
    if (ready())
      for (auto& [id, controller] : open_) SDL_GameControllerClose(controller);
  }

  int count() override {
    if (!ready()) return 0;
    return std::max(0, SDL_NumJoysticks());
  }

  std::int32_t deviceIdAt(int index) override { return ready() ? SDL_JoystickGetDeviceInstanceID(index) : -1; }

  std::optional<Gamepads::DeviceInfo> open(int index) override {
    // count covers every joystick SDL sees; those without a controller mapping are turned away
    // here.
    if (!ready() || !SDL_IsGameController(index)) return std::nullopt;
    SDL_GameController* controller = SDL_GameControllerOpen(index);
    if (!controller) {
      TRACE(std::string("gamepad could not be opened: ") + SDL_GetError());
      return std::nullopt;
    }
    SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
    Gamepads::DeviceInfo info;
    info.deviceId = SDL_JoystickInstanceID(joystick);
    const char* name = SDL_GameControllerName(controller);
    info.name = name ? name : "";
    // 32 hex digits and the terminator.
    char guid[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), guid, sizeof guid);
    info.guid = guid;
    // One handle is kept per device, so a single close releases it; the extra opening is given
    // back at once.
    if (open_.count(info.deviceId)) {
      SDL_GameControllerClose(controller);  // SDL counted a second opening
    } else {
      open_[info.deviceId] = controller;
    }
    return info;
  }

  void close(std::int32_t deviceId) override {
    const auto it = open_.find(deviceId);
    if (it == open_.end()) return;
    SDL_GameControllerClose(it->second);
    open_.erase(it);
  }

 private:
  static bool ready() { return SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0; }
  std::map<std::int32_t, SDL_GameController*> open_;
};

// True only when startSystem itself started the subsystem, so stopSystem leaves alone one that was
// already running.
bool systemStarted = false;

}  // namespace

const std::shared_ptr<Gamepads>& Gamepads::instance() {
  static const std::shared_ptr<Gamepads> registry = std::make_shared<Gamepads>();
  return registry;
}

namespace {
// Drops the pads and listeners and puts the SDL backend back; SDL's subsystem stays started.
const system::ResetRegistration resetOfGamepads{"platform::app::Gamepads", &Gamepads::reset,
                                                system::Resets::Layer::Platform};
}  // namespace

Gamepads::Gamepads() : backend_(std::make_unique<SdlBackend>()) {}

Gamepads::~Gamepads() = default;

void Gamepads::setBackend(std::unique_ptr<Backend> backend) {
  auto& self = *instance();
  // Pads are closed before the swap, because only the backend that opened them holds their
  // handles.
  self.closeAll();
  self.backend_ = backend ? std::move(backend) : std::make_unique<SdlBackend>();
}

bool Gamepads::startSystem() {
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
      TRACE(std::string("gamepads unavailable: ") + SDL_GetError());
      return false;
    }
    systemStarted = true;
  }
  instance()->scanPresent();
  return true;
}

void Gamepads::stopSystem() {
  // Must precede the quit, while SDL's controller handles are still valid.
  instance()->closeAll();
  if (systemStarted) {
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    systemStarted = false;
  }
}

void Gamepads::reset() {
  auto& self = *instance();
  self.closeAll();
  self.removeAllEventListeners();
  self.backend_ = std::make_unique<SdlBackend>();
  // Ids count from 0 again after a reset.
  self.nextId_ = 0;
}

void Gamepads::closeAll() {
  for (const auto& pad : pads_) {
    // Holders of a pad may outlive the list, so the flag tells them it is gone.
    pad->connected_ = false;
    backend_->close(pad->deviceId_);
  }
  pads_.clear();
}

GamepadPtr Gamepads::get(int id) const {
  for (const auto& pad : pads_)
    if (pad->id_ == id) return pad;
  return nullptr;
}

GamepadPtr Gamepads::byDeviceId(std::int32_t deviceId) const {
  for (const auto& pad : pads_)
    if (pad->deviceId_ == deviceId) return pad;
  return nullptr;
}

// Raw values run from −32768 to 32767. Dividing −32768 by 32767 gives about −1.00003, which the
// clamp brings to −1; 16384 gives about 0.5.
double Gamepads::stickValue(int raw) { return std::clamp(static_cast<double>(raw) / 32767.0, -1.0, 1.0); }

double Gamepads::triggerValue(int raw) { return std::clamp(static_cast<double>(raw) / 32767.0, 0.0, 1.0); }

void Gamepads::scanPresent() {
  const int n = backend_->count();
  for (int i = 0; i < n; ++i) add(i, false);
}

void Gamepads::add(int index, bool announce) {
  // SDL also reports the pads present at start as arrivals; those are open already.
  const std::int32_t known = backend_->deviceIdAt(index);
  // A negative id means the backend could not tell, so the pad is opened and checked again below
  // by the id it then reports.
  if (known >= 0 && byDeviceId(known)) return;
  const auto info = backend_->open(index);
  if (!info) return;
  if (byDeviceId(info->deviceId)) return;
  auto pad = std::make_shared<Gamepad>(nextId_++, info->deviceId, info->name, info->guid);
  pads_.push_back(pad);
  TRACE("gamepad connected: " + pad->name_ + " (id " + std::to_string(pad->id_) + ")");
  if (announce) dispatchEvent(std::make_shared<GamepadEvent>(GamepadEvent::CONNECT, pad));
}

void Gamepads::remove(std::int32_t deviceId) {
  const auto it =
      std::find_if(pads_.begin(), pads_.end(), [&](const GamepadPtr& p) { return p->deviceId_ == deviceId; });
  if (it == pads_.end()) return;
  // This copy keeps the pad alive once it is erased from the list, through both dispatches.
  const GamepadPtr pad = *it;
  pads_.erase(it);
  pad->connected_ = false;
  pad->buttons_ = 0;
  backend_->close(deviceId);
  TRACE("gamepad disconnected: " + pad->name_ + " (id " + std::to_string(pad->id_) + ")");
  // By now the pad is unlisted and closed, so a listener that looks it up with get or devices no
  // longer finds it.
  pad->dispatchEvent(std::make_shared<GamepadEvent>(GamepadEvent::DISCONNECT, pad));
  dispatchEvent(std::make_shared<GamepadEvent>(GamepadEvent::DISCONNECT, pad));
}

bool Gamepads::handleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      add(event.cdevice.which, true);  // here `which` is a device index
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      // Here `which` is the instance id, the same number as deviceId_.
      remove(event.cdevice.which);
      return true;
    case SDL_CONTROLLERAXISMOTION: {
      const GamepadPtr pad = byDeviceId(event.caxis.which);
      const int axis = event.caxis.axis;
      // Events for unknown pads or axes are still reported as handled, but change nothing.
      if (!pad || axis < 0 || axis >= GamepadAxis::COUNT) return true;
      const bool trigger = axis == GamepadAxis::TRIGGER_LEFT || axis == GamepadAxis::TRIGGER_RIGHT;
      const double value = trigger ? triggerValue(event.caxis.value) : stickValue(event.caxis.value);
      pad->axes_[static_cast<std::size_t>(axis)] = value;
      pad->dispatchEvent(std::make_shared<GamepadEvent>(GamepadEvent::AXIS_MOVE, pad, -1, axis, value));
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const GamepadPtr pad = byDeviceId(event.cbutton.which);
      if (!pad) return true;
      const int button = event.cbutton.button;
      const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
      // Guards the shift; a higher button is not remembered, though its event is still sent.
      if (button < 64) {
        const std::uint64_t bit = std::uint64_t{1} << button;
        pad->buttons_ = down ? (pad->buttons_ | bit) : (pad->buttons_ & ~bit);
      }
      pad->dispatchEvent(
          std::make_shared<GamepadEvent>(down ? GamepadEvent::BUTTON_DOWN : GamepadEvent::BUTTON_UP, pad, button));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace platform::app
