#pragma once
// The one keyboard router: records the stage's key events on the Keyboard trigger blocks registered for them
// (they act in the next logic frame), sends the local presses of networked blocks to peers, applies peers'
// presses, and runs the global shortcut keys of the application and the editor.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/events/EventDispatcher.hpp"

namespace core {
class Entity;
}
namespace logic::triggers {
class Keyboard;
}
namespace platform::display {
class Stage;
}
namespace platform::events {
class KeyboardEvent;
}

namespace ui {

class KeyHandler : public platform::events::EventDispatcher {
 public:
  static constexpr const char* MODE_CHANGE = "modeChange";
  static constexpr const char* SCREEN_SHOT = "screenShot";
  static constexpr const char* DEBUG_MODE = "debugMode";
  static constexpr const char* POST_LOGS = "postLogs";
  static constexpr const char* PING = "ping";
  static constexpr std::int32_t ANY_KEY = -1;
  // Peers' key codes above this are no key of ours (the platform's codes stay below 256).
  static constexpr std::int32_t kMaxKeyCode = 255;

  // A peer's last event for one key: pressed or released, and whether the blocks still have to play it.
  struct RemoteKeyState {
    bool down = false;
    bool active = true;
  };

  // Blocks by key code (-1: any key), held weakly: a block leaves when its code changes or it is cleaned up,
  // and a dead one is skipped meanwhile.
  using Handlers = std::map<std::int32_t, std::vector<std::weak_ptr<logic::triggers::Keyboard>>>;
  static Handlers localHandlers;      // this machine's keys only
  static Handlers networkedHandlers;  // player-pawn classes: this machine's keys, sent on, and peers' keys
  // Peer user id, then key code.
  static std::map<std::string, std::map<std::int32_t, RemoteKeyState>> remoteKeyStates;

  static bool shiftDown;

  // The router listening on the stage for the rest of the run.
  static std::shared_ptr<KeyHandler> create(const std::shared_ptr<platform::display::Stage>& stage);
  KeyHandler() = default;  // use create()

  void keyDownHandler(platform::events::KeyboardEvent& event);
  void keyUpHandler(platform::events::KeyboardEvent& event);

  // Enters / removes a block under its current key code ("register" is a C++ keyword).
  static void registerHandler(const std::shared_ptr<logic::triggers::Keyboard>& block, bool networked);
  static void unregister(const std::shared_ptr<logic::triggers::Keyboard>& block, bool networked);

  // One key event from the peer with that user id.
  static void remoteKeyHandler(const std::string& userId, std::int32_t keyCode, std::int32_t charCode, bool down);
  // The stored state, or null; never creates one.
  static RemoteKeyState* getRemoteKeyState(const std::string& userId, std::int32_t keyCode);
  static bool hasActiveKeyState(std::int32_t keyCode);
  static void clearLocalKeyStates();
  static bool clearKeyState(const std::string& userId, std::int32_t keyCode);
  // Forgets every state of the peer owning the entity.
  static bool clearPawnKeystates(const std::shared_ptr<core::Entity>& entity);

  // Key codes whose press went to peers and whose release has not.
  std::map<std::int32_t, bool> sentRemoteInputs;

  static void reset();  // statics back to their start values (tests)

 private:
  // Sends a key event of a networked block to the peers when a session exists; false when none does.
  static bool sendToPeers(std::int32_t keyCode, std::int32_t charCode, bool down);
  static bool listensForRemote(std::int32_t keyCode);
};

}  // namespace ui
