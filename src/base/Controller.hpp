#pragma once
// What packages below the controller may ask of it. The controller (app/Builder) installs its side when it
// is built; until then, and in a run without one, every call does nothing. It is state of the run like the
// controller itself: the resets take it away again.
#include <optional>
#include <string>

#include "base/Hooks.hpp"
#include "base/ScaleMode.hpp"

namespace platform::display {
class Stage;
}

class IController {
 public:
  virtual ~IController() = default;

  virtual void drawBackground() {}
  virtual void resizeCanvas() {}
  // The scale mode to apply in full screen (or none); full screen forced on, off, or toggled (none).
  virtual void toggleFullscreen(std::optional<ScaleMode> mode, std::optional<bool> force) { (void)mode, (void)force; }
  // The game cannot load: the file and the error are shown on screen.
  virtual void loadFailed(const std::string& file, const std::string& error) { (void)file, (void)error; }
  // Gives the stage's keyboard focus to the game world (a closing pop-up hands the keys back to the game).
  virtual void focusWorld(platform::display::Stage& stage) { (void)stage; }
  // The permission request for the game answered (or failed): start-up goes on.
  virtual void permsLoaded() {}
  // The user's developer teams answered: start-up goes on.
  virtual void teamsLoaded() {}
};

struct RunHooks : Hooks<IController> {
  // The installed controller, else one that does nothing.
  static IController& controller() { return get(); }
  static void reset() { install(nullptr); }
};
