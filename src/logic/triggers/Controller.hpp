#pragma once
// The Controller trigger: turns one input of one gamepad (an axis, a button, or the pad's connection or
// disconnection) into signals. The gamepad router attaches the block's listeners to the pad whose controller id
// it names; the listeners only record the latest event, and the next logic frame's think fires it. One recorded
// state serves every entity of the class.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "logic/Node.hpp"

namespace platform::app {
class GamepadEvent;
}

namespace logic::triggers {

enum class ControllerEvent : std::int32_t { None = 0, Connect = 1, Disconnect = 2, ButtonDown = 3, ButtonUp = 4, Axis = 5 };

std::string toString(ControllerEvent event);

class Controller : public Node {
 public:
  static constexpr double SENSITIVITY = 0.01;
  static constexpr const char* CONNECTED = "Connected";
  static constexpr const char* DISCONNECTED = "Disconnected";
  static constexpr std::int32_t AXIS_COUNT = 6;
  static constexpr std::int32_t BTN_COUNT = 15;
  static constexpr std::int32_t CONNECTED_ID = 21;
  static constexpr std::int32_t DISCONNECTED_ID = 22;
  // Button ids: 0-5 the axes, 6-20 the buttons (platform index + 6), then the two connection events.
  static const std::map<std::int32_t, std::string> axisNames;
  static const std::map<std::int32_t, std::string> btnNames;

  struct State {
    ControllerEvent event = ControllerEvent::None;
    double value = 0;            // the axis value as a whole percentage
    std::int32_t evalFrame = 0;  // logic frame of first delivery; 0: not delivered yet
  };

  static constexpr bool resetOnToggleMode = true;
  // Use create() (or the class registry): the block must be shared before the router can hold it.
  Controller(const EntityClassPtr& entityClass, const platform::Dynamic& record);
  // Builds the block and registers it with the gamepad router; the class registry also enters it for resets.
  static std::shared_ptr<Controller> create(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  std::int32_t get_controllerId() const { return _controllerId; }
  std::int32_t set_controllerId(std::int32_t id);
  std::int32_t get_buttonId() const { return _buttonId; }
  // Ids outside 0-22 are refused (traced) and the current one kept.
  std::int32_t set_buttonId(std::int32_t id);

  // What the gamepad's events record; none of them fires an output.
  void onAxisMove(std::int32_t axis, double value);
  void onButtonDown(std::int32_t button);
  void onButtonUp(std::int32_t button);
  void onDisconnect();
  void onConnect();
  // The same, as listeners of the platform's gamepad events (the router attaches these).
  void axisListener(platform::app::GamepadEvent& event);
  void buttonDownListener(platform::app::GamepadEvent& event);
  void buttonUpListener(platform::app::GamepadEvent& event);
  void disconnectListener(platform::app::GamepadEvent& event);

  void trigger(const EntityPtr& entity, double now) override;
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void cleanup(const platform::Dynamic& nodeList = {}, const platform::Dynamic& linkList = {}) override;
  void reset(bool flag) override;
  const NodePropertyTable& properties() const override;

  bool repeat = false;
  bool sentConnected = false;
  // Last accepted value of each axis; an axis never moved reads 0.
  std::array<double, AXIS_COUNT> stickPos{};
  State state;

 private:
  bool isButton() const { return _buttonId >= AXIS_COUNT && _buttonId < AXIS_COUNT + BTN_COUNT; }
  // A button needs "down" and "up"; an axis or event only "out".
  void shapePorts();
  void record(ControllerEvent event);
  std::shared_ptr<Controller> self();

  std::int32_t _controllerId = 1;
  std::int32_t _buttonId = -1;
};

}  // namespace logic::triggers
