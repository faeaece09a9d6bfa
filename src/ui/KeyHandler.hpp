#pragma once
// The one keyboard router: takes the stage's key events and runs the global shortcut keys of the
// application; Keyboard trigger blocks register with it once they exist.
#include <functional>
#include <map>
#include <memory>

#include "platform/events/EventDispatcher.hpp"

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

  static bool shiftDown;
  // When set, each receives its key events before anything else.
  static std::function<void(platform::events::KeyboardEvent&)> keyDownCallback;
  static std::function<void(platform::events::KeyboardEvent&)> keyUpCallback;

  // The router listening on the stage for the rest of the run.
  static std::shared_ptr<KeyHandler> create(const std::shared_ptr<platform::display::Stage>& stage);
  KeyHandler() = default;  // use create()

  void keyDownHandler(platform::events::KeyboardEvent& event);
  void keyUpHandler(platform::events::KeyboardEvent& event);

  // Key codes whose press went to peers and whose release has not.
  std::map<int, bool> sentRemoteInputs;

  static void reset();  // statics back to their start values (tests)
};

}  // namespace ui
