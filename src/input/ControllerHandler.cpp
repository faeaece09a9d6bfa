/*
 * Gives each gamepad a number as it connects and pairs it with registered blocks whose controller
 * id is that number. Either side may come first: a connecting pad looks through the local blocks,
 * and a newly registered block looks through the known pads. Both paths call addHandlers() and
 * then the block's onConnect(), and unregisterNode() takes the listeners off again. A pad's entry
 * outlives its unplugging until onControllerDisconnect() or the limit in dropStaleOverflow()
 * removes it.
 */
#include "input/ControllerHandler.hpp"

#include <algorithm>

#include "core/EntityClass.hpp"
#include "logic/triggers/Controller.hpp"
#include "platform/app/Gamepad.hpp"
#include "platform/app/GamepadEvent.hpp"
#include "platform/app/Gamepads.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace ui {

using logic::triggers::Controller;
using platform::app::GamepadEvent;
using platform::events::Listener;

std::shared_ptr<ControllerHandler> ControllerHandler::_instance;

namespace {
const platform::system::ResetRegistration resetOfControllerHandler{"ui::ControllerHandler", &ControllerHandler::reset};


// Finds the block in a list of weak entries, dropping entries whose block has gone on the way.
std::vector<std::weak_ptr<Controller>>::iterator findBlock(std::vector<std::weak_ptr<Controller>>& list,
                                                          const std::shared_ptr<Controller>& block) {
  // Expired entries are cleared only here, so they remain until the next register or unregister
  // call that searches the same list.
  std::erase_if(list, [](const std::weak_ptr<Controller>& w) { return w.expired(); });
  return std::find_if(list.begin(), list.end(),
                      [&](const std::weak_ptr<Controller>& w) { return w.lock() == block; });
}
// The block's four listeners with the pad events they go on, in the order they are added. Member listeners of a
// shared block hold it weakly: a block dropped without clean-up goes quiet.
template <class Fn>
void forEachHandler(Controller& block, Fn&& fn) {
  // Adding and removing both walk these pairs, since a removal must name the same event and method
  // as the addition. A pair added here is covered in both directions.
  fn(GamepadEvent::AXIS_MOVE, Listener::method(&block, &Controller::axisListener));
  fn(GamepadEvent::BUTTON_DOWN, Listener::method(&block, &Controller::buttonDownListener));
  fn(GamepadEvent::BUTTON_UP, Listener::method(&block, &Controller::buttonUpListener));
  fn(GamepadEvent::DISCONNECT, Listener::method(&block, &Controller::disconnectListener));
}
}  // namespace

std::shared_ptr<ControllerHandler> ControllerHandler::get_instance() {
  if (!_instance) {
    // The router is stored first, because the listener below is made from the shared instance.
    _instance = std::make_shared<ControllerHandler>();
    // Pads connected before this moment are not looked up: they never get a number.
    platform::app::Gamepads::instance()->addEventListener(
        GamepadEvent::CONNECT, Listener::method(_instance.get(), &ControllerHandler::onControllerConnect));
  }
  return _instance;
}

// The listener comes off while the instance still exists. The next get_instance() makes a fresh
// router that numbers pads from 1 again.
void ControllerHandler::reset() {
  if (_instance)
    platform::app::Gamepads::instance()->removeEventListener(
        GamepadEvent::CONNECT, Listener::method(_instance.get(), &ControllerHandler::onControllerConnect));
  _instance = nullptr;
}

void ControllerHandler::onControllerConnect(GamepadEvent& event) {
  // This counter never goes down: with pads 1 and 2 known and 2 removed, the next pad is 3.
  playersConnected += 1;
  const auto& pad = event.get_gamepad();
  const std::string stars(34, '*');
  TRACE(stars);
  TRACE("Connected Controller: " + (pad ? pad->get_name() : std::string("null")));
  TRACE("Players Connected: " + std::to_string(playersConnected));
  TRACE(stars);
  playerControllers.push_back(PlayerController{playersConnected, pad});
  // Trimming drops the oldest stale entries and leaves 64, so the entry just added is still at the
  // back for the copy below, even when its pad is null.
  dropStaleOverflow();
  const PlayerController entry = playerControllers.back();
  // A block's onConnect may register or unregister blocks: walk a snapshot.
  const auto blocks = localNodes;
  for (const auto& weak : blocks) {
    const auto block = weak.lock();
    // The lock can fail when an earlier block's onConnect() released this one.
    if (!block || block->get_controllerId() != entry.playerId) continue;
    addHandlers(entry, block);
    block->onConnect();
  }
}

void ControllerHandler::dropStaleOverflow() {
  const auto gone = [](const PlayerController& pc) { return !pc.gamepad || !pc.gamepad->get_connected(); };
  auto stale = static_cast<std::size_t>(std::count_if(playerControllers.begin(), playerControllers.end(), gone));
  // Entries stand in order of connection, so the first match is the oldest. With 66 stale entries,
  // two are erased and 64 stay; connected pads among them are skipped.
  while (stale > kMaxStaleControllers) {
    const auto it = std::find_if(playerControllers.begin(), playerControllers.end(), gone);
    TRACE("ControllerHandler: forgetting unplugged controller #" + std::to_string(it->playerId) + " (more than " +
          std::to_string(kMaxStaleControllers) + " unplugged controllers kept)");
    playerControllers.erase(it);
    --stale;
  }
}

// Asks whether an entry exists, not whether the pad is plugged in, so the answer stays true until
// the entry is removed.
bool ControllerHandler::isConnected(std::int32_t playerId) const {
  return std::any_of(playerControllers.begin(), playerControllers.end(),
                     [playerId](const PlayerController& pc) { return pc.playerId == playerId; });
}

void ControllerHandler::onControllerDisconnect(std::int32_t playerId) {
  auto it = std::find_if(playerControllers.begin(), playerControllers.end(),
                         [playerId](const PlayerController& pc) { return pc.playerId == playerId; });
  // An unknown number is only traced, so a second report for the same pad changes nothing.
  if (it == playerControllers.end()) {
    TRACE("onControllerDisconnect: no connected controller found.");
    return;
  }
  playerControllers.erase(it);
}

void ControllerHandler::registerNode(const std::shared_ptr<Block>& block, bool networked) {
  if (!block) {
    TRACE("Error! refusing to register a null Controller node");
    return;
  }
  const auto cls = block->get_entityClass();
  TRACE("[+] register new Controller node for:" + block->toString() +
        " networked:" + platform::system::num::boolToString(networked) +
        " ec:" + (cls ? cls->get_name() : std::string("null")));
  auto& list = networked ? networkedNodes : localNodes;
  const auto found = findBlock(list, block);
  if (found != list.end()) {
    TRACE("Error! refusing to register duplicate Controller node");
    return;
  }
  // The block is listed before its onConnect() runs, so a call from there to unregister it will
  // find it.
  list.push_back(block);
  const auto pads = playerControllers;  // onConnect may change the registry
  for (const auto& entry : pads) {
    if (entry.playerId != block->get_controllerId()) continue;
    addHandlers(entry, block);
    block->onConnect();
  }
}

void ControllerHandler::unregisterNode(const std::shared_ptr<Block>& block, bool networked) {
  if (!block) {
    TRACE("Error! unable to unregister a null Controller node");
    return;
  }
  TRACE("[-] unregister old Controller node for '" + block->toString() +
        "' networked:" + platform::system::num::boolToString(networked));
  auto& list = networked ? networkedNodes : localNodes;
  const auto it = findBlock(list, block);
  if (it == list.end()) {
    TRACE("Error! unable to unregister missing Controller node");
    return;
  }
  list.erase(it);
  // The pad is found by the block's present controller id, so that id must still be the one its
  // listeners were added under.
  for (const auto& entry : playerControllers)
    if (entry.playerId == block->get_controllerId()) removeHandlers(entry, block);
}

void ControllerHandler::addHandlers(const PlayerController& controller, const std::shared_ptr<Block>& block) {
  TRACE("ControllerHandler:addHandlers");
  // An entry can carry a null gamepad: it keeps its number but has no events to attach to.
  if (!controller.gamepad || !block) return;
  auto& pad = *controller.gamepad;
  forEachHandler(*block, [&pad](const char* type, const Listener& listener) { pad.addEventListener(type, listener); });
}

void ControllerHandler::removeHandlers(const PlayerController& controller, const std::shared_ptr<Block>& block) {
  TRACE("ControllerHandler:removeHandlers");
  if (!controller.gamepad || !block) return;
  auto& pad = *controller.gamepad;
  forEachHandler(*block,
                 [&pad](const char* type, const Listener& listener) { pad.removeEventListener(type, listener); });
}

void ControllerHandler::dumpState() {
  TRACE("== Controller Handler State ==");
  TRACE("controllers:");
  for (std::size_t i = 0; i < playerControllers.size(); ++i) {
    const auto& entry = playerControllers[i];
    // The bracketed index is the place in the list, the id is the pad's number: once pad 1 is
    // removed, entry [0] can be id #2.
    TRACE("Physical Controller Connected [" + std::to_string(i) + "] id #" + std::to_string(entry.playerId));
    // The platform's dispatcher does not list its listeners; the blocks attached to this pad are the same set.
    for (const auto& weak : localNodes)
      if (const auto block = weak.lock(); block && block->get_controllerId() == entry.playerId)
        TRACE("registered listener:" + block->toString());
  }
  TRACE("nodes:");
  // Expired blocks are passed over, not erased, so a dump leaves the lists as they were.
  for (const auto& weak : localNodes)
    if (const auto block = weak.lock()) TRACE("  ->" + block->toString());
}

}  // namespace ui
