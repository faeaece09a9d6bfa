#pragma once
#include <memory>
#include <string>

#include "platform/events/Event.hpp"

namespace platform::app {

class Gamepad;

// A gamepad's news. On Gamepads: "connect" and "disconnect", with `gamepad`. On the Gamepad itself:
// "buttonDown" and "buttonUp" with `button` (a GamepadButton index), "axisMove" with `axis` (a
// GamepadAxis index) and `value` (sticks −1..1, triggers 0..1), and "disconnect".
class GamepadEvent : public events::Event {
 public:
  static constexpr const char* CONNECT = "connect";
  static constexpr const char* DISCONNECT = "disconnect";
  static constexpr const char* BUTTON_DOWN = "buttonDown";
  static constexpr const char* BUTTON_UP = "buttonUp";
  static constexpr const char* AXIS_MOVE = "axisMove";

  GamepadEvent(std::string type, std::shared_ptr<Gamepad> gamepad, int button = -1, int axis = -1, double value = 0);
  std::shared_ptr<events::Event> clone() const override { return events::cloneEvent(*this); }

  const std::shared_ptr<Gamepad>& get_gamepad() const { return gamepad_; }
  int get_button() const { return button_; }
  int get_axis() const { return axis_; }
  double get_value() const { return value_; }

 private:
  std::shared_ptr<Gamepad> gamepad_;
  int button_;
  int axis_;
  double value_;
};

}  // namespace platform::app
