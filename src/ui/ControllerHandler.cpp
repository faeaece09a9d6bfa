/*
 * Keeps a list of gamepads under rising player numbers. The first get_instance() call creates the
 * single router and subscribes it to connect events; each event appends an entry, and
 * onControllerDisconnect() removes one by its number. Lookups go by the stored number and not by
 * list position, since removals shift the entries.
 */
#include "ui/ControllerHandler.hpp"

#include <algorithm>

#include "platform/app/Gamepad.hpp"
#include "platform/app/GamepadEvent.hpp"
#include "platform/app/Gamepads.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace ui {

using platform::app::GamepadEvent;

std::shared_ptr<ControllerHandler> ControllerHandler::_instance;

namespace {
const platform::system::ResetRegistration resetOfControllerHandler{"ui::ControllerHandler", &ControllerHandler::reset};
}  // namespace

std::shared_ptr<ControllerHandler> ControllerHandler::get_instance() {
  if (!_instance) {
    _instance = std::make_shared<ControllerHandler>();
    // Pads connected before this moment are not looked up: they never get a number.
    platform::app::Gamepads::instance()->addEventListener(
        GamepadEvent::CONNECT,
        platform::events::Listener::method(_instance.get(), &ControllerHandler::onControllerConnect));
  }
  return _instance;
}

void ControllerHandler::reset() {
  // The listener is bound to a raw pointer, so it has to come off before the instance is released;
  // otherwise a later connect event would call into a destroyed object.
  if (_instance)
    platform::app::Gamepads::instance()->removeEventListener(
        GamepadEvent::CONNECT,
        platform::events::Listener::method(_instance.get(), &ControllerHandler::onControllerConnect));
  _instance = nullptr;
}

void ControllerHandler::onControllerConnect(GamepadEvent& event) {
  // This counts connections made and is not lowered on removal, so numbers are not reused: if 1
  // and 2 connect and 1 is removed, the next gamepad gets 3.
  playersConnected += 1;
  const auto& pad = event.get_gamepad();
  const std::string stars(34, '*');
  TRACE(stars);
  // A null gamepad is still numbered and stored; the check just protects the name lookup.
  TRACE("Connected Controller: " + (pad ? pad->get_name() : std::string("null")));
  TRACE("Players Connected: " + std::to_string(playersConnected));
  TRACE(stars);
  playerControllers.push_back(PlayerController{playersConnected, pad});
  // Controller blocks listening for this id are attached here once those blocks exist.
}

bool ControllerHandler::isConnected(std::int32_t playerId) const {
  return std::any_of(playerControllers.begin(), playerControllers.end(),
                     [playerId](const PlayerController& pc) { return pc.playerId == playerId; });
}

void ControllerHandler::onControllerDisconnect(std::int32_t playerId) {
  auto it = std::find_if(playerControllers.begin(), playerControllers.end(),
                         [playerId](const PlayerController& pc) { return pc.playerId == playerId; });
  if (it == playerControllers.end()) {
    TRACE("onControllerDisconnect: no connected controller found.");
    return;
  }
  // The iterator is valid here because the not-found case has returned; erasing end() would be
  // undefined behaviour.
  playerControllers.erase(it);
}

}  // namespace ui
