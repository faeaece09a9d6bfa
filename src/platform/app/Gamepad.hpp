#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/events/EventDispatcher.hpp"

namespace platform::app {

// Axis indexes of a gamepad in the standard layout.
struct GamepadAxis {
  static constexpr int LEFT_X = 0;
  static constexpr int LEFT_Y = 1;
  static constexpr int RIGHT_X = 2;
  static constexpr int RIGHT_Y = 3;
  static constexpr int TRIGGER_LEFT = 4;
  static constexpr int TRIGGER_RIGHT = 5;
  static constexpr int COUNT = 6;

  // "LEFT_X" …, else "UNKNOWN (" + index + ")".
  static std::string toString(int axis);
};

// Button indexes of a gamepad in the standard layout.
struct GamepadButton {
  static constexpr int A = 0;
  static constexpr int B = 1;
  static constexpr int X = 2;
  static constexpr int Y = 3;
  static constexpr int BACK = 4;
  static constexpr int GUIDE = 5;
  static constexpr int START = 6;
  static constexpr int LEFT_STICK = 7;
  static constexpr int RIGHT_STICK = 8;
  static constexpr int LEFT_SHOULDER = 9;
  static constexpr int RIGHT_SHOULDER = 10;
  static constexpr int DPAD_UP = 11;
  static constexpr int DPAD_DOWN = 12;
  static constexpr int DPAD_LEFT = 13;
  static constexpr int DPAD_RIGHT = 14;
  static constexpr int COUNT = 15;

  // "A", "B", … "DPAD_RIGHT", else "UNKNOWN (" + index + ")".
  static std::string toString(int button);
};

// One connected gamepad; its input arrives as GamepadEvents ("buttonDown", "buttonUp", "axisMove")
// and it says "disconnect" when it goes. Made by Gamepads only.
class Gamepad : public events::EventDispatcher {
 public:
  Gamepad(int id, std::int32_t deviceId, std::string name, std::string guid);

  // Our number for it: counted from 0 in order of connection, never given out twice in a run.
  int get_id() const { return id_; }
  const std::string& get_name() const { return name_; }
  const std::string& get_guid() const { return guid_; }
  bool get_connected() const { return connected_; }
  // The system's number for the device (SDL's joystick instance id).
  std::int32_t deviceId() const { return deviceId_; }

  // Last reported values; 0 for an axis never moved.
  double axisValue(int axis) const;
  bool isButtonDown(int button) const;

 private:
  friend class Gamepads;
  int id_;
  std::int32_t deviceId_;
  std::string name_;
  std::string guid_;
  bool connected_ = true;
  std::array<double, GamepadAxis::COUNT> axes_{};
  std::uint64_t buttons_ = 0;  // bit per button index below 64
};

using GamepadPtr = std::shared_ptr<Gamepad>;

}  // namespace platform::app
