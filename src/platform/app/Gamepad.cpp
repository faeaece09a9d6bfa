/*
 * Names axes and buttons and answers questions about a pad's last reported state. The state itself
 * is written by Gamepads, a friend class; the methods here only read it, and an out-of-range index
 * gives a neutral answer.
 */
#include "platform/app/Gamepad.hpp"

namespace platform::app {

std::string GamepadAxis::toString(int axis) {
  // Ordered by the index constants, so a new axis needs its name at the same position.
  static const char* const kNames[COUNT] = {"LEFT_X", "LEFT_Y", "RIGHT_X", "RIGHT_Y", "TRIGGER_LEFT", "TRIGGER_RIGHT"};
  if (axis >= 0 && axis < COUNT) return kNames[axis];
  return "UNKNOWN (" + std::to_string(axis) + ")";
}

std::string GamepadButton::toString(int button) {
  // clang-format off
  static const char* const kNames[COUNT] = {
      "A", "B", "X", "Y", "BACK", "GUIDE", "START", "LEFT_STICK", "RIGHT_STICK", "LEFT_SHOULDER",
      "RIGHT_SHOULDER", "DPAD_UP", "DPAD_DOWN", "DPAD_LEFT", "DPAD_RIGHT"};
  // clang-format on
  if (button >= 0 && button < COUNT) return kNames[button];
  return "UNKNOWN (" + std::to_string(button) + ")";
}

Gamepad::Gamepad(int id, std::int32_t deviceId, std::string name, std::string guid)
    : id_(id), deviceId_(deviceId), name_(std::move(name)), guid_(std::move(guid)) {}

double Gamepad::axisValue(int axis) const {
  return axis >= 0 && axis < GamepadAxis::COUNT ? axes_[static_cast<std::size_t>(axis)] : 0.0;
}

// The limit is the width of the mask, not COUNT, since a shift by 64 or more is undefined. With
// buttons_ at binary 1001, buttons 0 and 3 are down.
bool Gamepad::isButtonDown(int button) const { return button >= 0 && button < 64 && ((buttons_ >> button) & 1u) != 0; }

}  // namespace platform::app
