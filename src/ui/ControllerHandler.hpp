#pragma once
// The one gamepad router: numbers the gamepads as they connect (the first is controller 1) and keeps
// one PlayerController per gamepad. Controller trigger blocks register with it once they exist.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/events/EventDispatcher.hpp"

namespace platform::app {
class Gamepad;
class GamepadEvent;
}  // namespace platform::app

namespace ui {

struct PlayerController {
  std::int32_t playerId = 0;
  std::shared_ptr<platform::app::Gamepad> gamepad;
};

class ControllerHandler : public platform::events::EventDispatcher {
 public:
  static std::shared_ptr<ControllerHandler> get_instance();
  static void reset();  // forgets the router (tests)

  ControllerHandler() = default;  // use get_instance()

  std::vector<PlayerController> playerControllers;
  std::int32_t playersConnected = 0;

  void onControllerConnect(platform::app::GamepadEvent& event);
  bool isConnected(std::int32_t playerId) const;
  void onControllerDisconnect(std::int32_t playerId);

 private:
  static std::shared_ptr<ControllerHandler> _instance;
};

}  // namespace ui
