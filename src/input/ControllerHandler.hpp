#pragma once
// The one gamepad router: numbers the gamepads as they connect (the first is controller 1, a number is never
// given twice), keeps one PlayerController per gamepad and the Controller blocks by the controller id they
// listen to. When a pad and a block with the same id meet, the block's own listeners go onto the pad's events;
// the router itself reads no button or axis.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/events/EventDispatcher.hpp"

namespace platform::app {
class Gamepad;
class GamepadEvent;
}  // namespace platform::app
namespace logic::triggers {
class Controller;
}

namespace ui {

struct PlayerController {
  std::int32_t playerId = 0;
  std::shared_ptr<platform::app::Gamepad> gamepad;
};

class ControllerHandler : public platform::events::EventDispatcher {
 public:
  using Block = logic::triggers::Controller;

  // Entries kept for pads that are gone but that no Disconnected block reported; past this the oldest of
  // them is forgotten, so plugging a pad in and out for ever cannot grow the list without end.
  static constexpr std::size_t kMaxStaleControllers = 64;

  static std::shared_ptr<ControllerHandler> get_instance();
  static void reset();  // forgets the router (tests)

  ControllerHandler() = default;  // use get_instance()

  // Blocks are held weakly: the router lives for the whole run and must not keep a dropped graph alive.
  std::vector<std::weak_ptr<Block>> localNodes;
  std::vector<std::weak_ptr<Block>> networkedNodes;
  std::vector<PlayerController> playerControllers;
  std::int32_t playersConnected = 0;

  void onControllerConnect(platform::app::GamepadEvent& event);
  bool isConnected(std::int32_t playerId) const;
  void onControllerDisconnect(std::int32_t playerId);
  // Enters the block once and attaches it to its pad when that pad is connected.
  void registerNode(const std::shared_ptr<Block>& block, bool networked);
  // Takes the block out and off its pad.
  void unregisterNode(const std::shared_ptr<Block>& block, bool networked);
  static void addHandlers(const PlayerController& controller, const std::shared_ptr<Block>& block);
  static void removeHandlers(const PlayerController& controller, const std::shared_ptr<Block>& block);
  // Traces the pads and the local blocks (diagnostics).
  void dumpState();

 private:
  void dropStaleOverflow();
  static std::shared_ptr<ControllerHandler> _instance;
};

}  // namespace ui
