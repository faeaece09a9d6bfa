/*
 * Binds a block to one input of one gamepad and turns what the pad does into output signals. The
 * setters choose the pad and the input; the event callbacks drop what does not match that choice
 * and leave the rest in the single `state` through record(), which also sets _active. trigger()
 * then decides whether that event is still current, stamps it with the frame and hands it to
 * evaluate(), which picks the output. Router registration must follow construction, since self()
 * yields nothing until a shared pointer owns the block.
 */
#include "logic/triggers/Controller.hpp"

#include <cmath>

#include "game/World.hpp"
#include "input/ControllerHandler.hpp"
#include "logic/Port.hpp"
#include "platform/app/Gamepad.hpp"
#include "platform/app/GamepadEvent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"

namespace logic::triggers {

namespace num = platform::system::num;
using platform::app::GamepadButton;
using platform::app::GamepadEvent;
using ui::ControllerHandler;

namespace {

REGISTER_NODE("logic.triggers.Controller", Controller)

NodeSetup controllerSetup() {
  return NodeSetup{.name = "Controller 1", .iconName = "controller.png", .inputCount = 0, .outputCount = 1,
                   .outputNames = {"out", "up"}};
}

}  // namespace

// set_buttonId() reads both tables with at(), which throws on a missing key, so axisNames needs
// every id below AXIS_COUNT and btnNames every id that isButton() accepts.
const std::map<std::int32_t, std::string> Controller::axisNames = {
    {0, "Left Stick X"}, {1, "Left Stick Y"}, {2, "Right Stick X"},
    {3, "Right Stick Y"}, {4, "Left Trigger"}, {5, "Right Trigger"}};

const std::map<std::int32_t, std::string> Controller::btnNames = {
    {6, "A Button"},        {7, "B Button"},        {8, "X Button"},       {9, "Y Button"},
    {10, "Back"},           {11, "Guide"},          {12, "Start"},         {13, "Left Stick Btn"},
    {14, "Right Stick Btn"}, {15, "Left Shoulder"}, {16, "Right Shoulder"}, {17, "D-Pad Up"},
    {18, "D-Pad Down"},     {19, "D-Pad Left"},     {20, "D-Pad Right"}};

std::string toString(ControllerEvent event) {
  switch (event) {
    case ControllerEvent::None: return "None";
    case ControllerEvent::Connect: return "Connect";
    case ControllerEvent::Disconnect: return "Disconnect";
    case ControllerEvent::ButtonDown: return "ButtonDown";
    case ControllerEvent::ButtonUp: return "ButtonUp";
    case ControllerEvent::Axis: return "Axis";
  }
  return "None";
}

Controller::Controller(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record, controllerSetup()) {
  serializable(record, {"controllerId", "buttonId", "repeat"});
  isTrigger = true;
  // _buttonId starts at -1, so a record without an input falls back to axis 0; starting at 0 would
  // make the setter return early and leave the status unset.
  if (_buttonId < 0) set_buttonId(0);
}

std::shared_ptr<Controller> Controller::create(const EntityClassPtr& entityClass, const platform::Dynamic& record) {
  auto block = std::make_shared<Controller>(entityClass, record);
  // A saved controller id was stored by the constructor without touching the router: the block enters it once.
  ControllerHandler::get_instance()->registerNode(block, false);
  return block;
}

std::shared_ptr<Controller> Controller::self() {
  return std::static_pointer_cast<Controller>(weak_from_this().lock());
}

std::int32_t Controller::set_controllerId(std::int32_t id) {
  if (id == _controllerId) return id;
  const auto shared = self();  // none while the constructor restores the saved id
  // The router has to release the block while _controllerId still holds the old id, and takes it
  // back below under the new one.
  if (shared) ControllerHandler::get_instance()->unregisterNode(shared, false);
  _controllerId = id;
  name = "Controller " + std::to_string(id);
  if (!_tag || _tag->empty()) showTitle(name);
  if (shared) ControllerHandler::get_instance()->registerNode(shared, false);
  return id;
}

std::int32_t Controller::set_buttonId(std::int32_t id) {
  if (id == _buttonId) return id;
  if (id < 0 || id > DISCONNECTED_ID) {
    TRACE("Controller: refusing button id " + std::to_string(id) + " (0 to " + std::to_string(DISCONNECTED_ID) +
          "); keeping " + std::to_string(_buttonId));
    return _buttonId;
  }
  _buttonId = id;
  // An event still waiting for the former input must not fire through the new one.
  _active = false;
  if (id < AXIS_COUNT) {
    set_status(axisNames.at(id));
  } else if (isButton()) {
    set_status(btnNames.at(id));
  } else if (id == CONNECTED_ID) {
    set_status(std::string(CONNECTED));
    // No listener here reports a connection; trigger() asks the router for it, so the block has to
    // be active without any recorded event.
    _active = true;
  } else {
    set_status(std::string(DISCONNECTED));
  }
  shapePorts();
  return id;
}

void Controller::shapePorts() {
  if (get_cleaned() || outputs.empty()) return;
  const bool button = isButton();
  if (get_renderable()) {
    if (!button) {
      TRACE(">> Controller POP OUTPUT");
      if (outputs.size() == 2) removePortAt(false, 1);
    }
    outputs[0]->name = button ? "down" : "out";
    buildPorts(0, button ? 2 : 1);
    redrawFace();
    return;
  }
  // While playing, a saved second output keeps its links (an axis never fires it); a button always gets "up".
  if (button && outputs.size() < 2) buildPorts(0, 2);
}

// There is one slot, so a newer event replaces an undelivered one. A zero evalFrame marks it as
// fresh and keeps trigger() from discarding it as stale.
void Controller::record(ControllerEvent event) {
  state.event = event;
  state.evalFrame = 0;
  _active = true;
}

void Controller::onAxisMove(std::int32_t axis, double value) {
  if (axis < 0 || axis >= AXIS_COUNT) {
    TRACE("Controller: ignoring axis " + std::to_string(axis) + " outside the gamepad's " +
          std::to_string(AXIS_COUNT) + " axes");
    return;
  }
  if (axis != _buttonId) return;
  // NaN would slip through the sensitivity test below, because every such comparison with it is
  // false.
  if (!std::isfinite(value)) {
    TRACE("Controller: ignoring axis " + std::to_string(axis) + " value " + num::numberToString(value));
    return;
  }
  auto& last = stickPos[static_cast<std::size_t>(axis)];
  // The distance is measured from the last accepted value, not the last reported one, so slow
  // movement adds up: from 0, a report of 0.006 is ignored and a following 0.012 passes. A value
  // of 0.5 is recorded as 50.
  if (std::abs(last - value) <= SENSITIVITY) return;
  last = value;
  state.value = num::toInt(value * 100);
  record(ControllerEvent::Axis);
}

// _buttonId counts the axes first, so the platform's index is six lower: button 0 matches id 6, "A
// Button".
void Controller::onButtonDown(std::int32_t button) {
  TRACE("on button down:" + GamepadButton::toString(button));
  // Buttons beyond the table (newer pads' paddles) never match: they would land on the connection events.
  if (!isButton() || button != _buttonId - AXIS_COUNT) return;
  record(ControllerEvent::ButtonDown);
}

void Controller::onButtonUp(std::int32_t button) {
  TRACE("on button up:" + GamepadButton::toString(button));
  if (!isButton() || button != _buttonId - AXIS_COUNT) return;
  record(ControllerEvent::ButtonUp);
}

void Controller::onConnect() {
  if (_buttonId != CONNECTED_ID) return;
  TRACE("[+] New Controller Connected");
  record(ControllerEvent::Connect);
}

void Controller::onDisconnect() {
  if (_buttonId != DISCONNECTED_ID) return;
  TRACE("[-] Controller Disconnected");
  record(ControllerEvent::Disconnect);
  const auto router = ControllerHandler::get_instance();
  if (const auto shared = self()) router->unregisterNode(shared, false);
  router->onControllerDisconnect(_controllerId);
  sentConnected = false;
}

void Controller::axisListener(GamepadEvent& event) { onAxisMove(event.get_axis(), event.get_value()); }
void Controller::buttonDownListener(GamepadEvent& event) { onButtonDown(event.get_button()); }
void Controller::buttonUpListener(GamepadEvent& event) { onButtonUp(event.get_button()); }
void Controller::disconnectListener(GamepadEvent&) { onDisconnect(); }

void Controller::trigger(const EntityPtr& entity, double now) {
  (void)now;
  // sentConnected, set in evaluate(), keeps the connection from being signalled again until it is
  // cleared. onConnect() records the event, and the same call goes on to deliver it.
  if (_buttonId == CONNECTED_ID && !sentConnected && ControllerHandler::get_instance()->isConnected(_controllerId)) {
    onConnect();
    _active = false;  // the entities after this one in the frame no longer reach the block
  }
  const std::int32_t frame = game::World::frame;
  // The first delivery stamps the frame, and later entities in that frame still get the event
  // since the stamp is not below it. Stamped at frame 100, it still fires in frame 100 and is
  // dropped at the first think of 101.
  if (state.evalFrame > 0 && state.evalFrame < frame) {
    TRACE("Stale controller state [" + triggers::toString(state.event) + "] '" + std::to_string(state.evalFrame) +
          "' vs now:" + std::to_string(frame));
    state.evalFrame = 0;
    _active = false;
    state.event = ControllerEvent::None;
    return;
  }
  // With repeat only a release ends: a held button or an axis keeps firing every frame.
  if (!repeat || state.event == ControllerEvent::ButtonUp) state.evalFrame = frame;
  // Index -1 marks a signal that the block raised itself; for another index evaluate() fires no
  // output of its own.
  evaluate(entity, -1, state.value, std::nullopt, nullptr);
}

void Controller::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                          const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (index != -1) return;
  switch (state.event) {
    case ControllerEvent::None:
      TRACE("Error - None event found in Controller eval!");
      break;
    case ControllerEvent::Connect:
      evaluateOutputs(entity, 0, 1.0, std::nullopt, nullptr);
      sentConnected = true;
      break;
    case ControllerEvent::Disconnect:
    case ControllerEvent::ButtonDown:
      evaluateOutputs(entity, 0, 1.0, std::nullopt, nullptr);
      break;
    case ControllerEvent::ButtonUp:
      evaluateOutputs(entity, 1, 1.0, std::nullopt, nullptr);
      break;
    case ControllerEvent::Axis:
      // Only an axis passes on the number, its percentage; the other events send a plain 1.
      evaluateOutputs(entity, 0, num, std::nullopt, nullptr);
      break;
  }
}

void Controller::reset(bool flag) {
  (void)flag;
  sentConnected = false;
  state.evalFrame = 0;
  // Makes trigger() ask the router again, so a pad that is already connected is reported anew.
  if (_buttonId == CONNECTED_ID) _active = true;
}

void Controller::cleanup(const platform::Dynamic& nodeList, const platform::Dynamic& linkList) {
  if (const auto shared = self()) ControllerHandler::get_instance()->unregisterNode(shared, false);
  Node::cleanup(nodeList, linkList);
}

const NodePropertyTable& Controller::properties() const {
  // Both ids go through their setters, so an edit also moves the block in the router or reshapes
  // its ports; `repeat` needs no such follow-up and is written directly.
  static const NodePropertyTable table = PropertyTable<Controller>(Node::baseProperties())
                                             .accessor("controllerId", &Controller::get_controllerId,
                                                       &Controller::set_controllerId)
                                             .accessor("buttonId", &Controller::get_buttonId, &Controller::set_buttonId)
                                             .member("repeat", &Controller::repeat);
  return table;
}

}  // namespace logic::triggers
