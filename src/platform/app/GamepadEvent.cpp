/*
 * Builds the event by moving its type and pad into place; the numbers are stored unchecked.
 */
#include "platform/app/GamepadEvent.hpp"

#include "platform/app/Gamepad.hpp"

namespace platform::app {

GamepadEvent::GamepadEvent(std::string type, std::shared_ptr<Gamepad> gamepad, int button, int axis, double value)
    : Event(std::move(type)), gamepad_(std::move(gamepad)), button_(button), axis_(axis), value_(value) {}

}  // namespace platform::app
