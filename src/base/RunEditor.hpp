#pragma once
// What the widgets and the blocks ask of the level editor while a game is edited. The editor installs its
// side once at start-up (editor/shell/Editor); a run without it is play-only, and then every call does
// nothing. Like the class registry it is wiring, not state: the resets leave it alone.
#include <cstdint>

#include "base/Hooks.hpp"

namespace platform::display {
class DisplayObjectContainer;
}

class IRunEditor {
 public:
  virtual ~IRunEditor() = default;

  // A pop-up leaves this parent: when it is the grid, the grid and its tool bar forget their open window.
  virtual void popUpClosing(platform::display::DisplayObjectContainer& parent) { (void)parent; }
  // A HUD block was made.
  virtual void flashUILayer() {}
  // A HUD element is pressed (true) or let go after a drag (false): the grid hides its placement cursor and
  // ignores the press and its release, so the press never places or selects an entity.
  virtual void hudDrag(bool pressed) { (void)pressed; }
  // The ray-cast block's ray (length, degrees) on the single selected entity; length 0 hides it.
  virtual void rayCastIndicator(std::int32_t length, std::int32_t angle) { (void)length, (void)angle; }
  // The side of the proximity outline that the proximity blocks' settings show; 0 hides it.
  virtual void setProximitySize(std::int32_t size) { (void)size; }
};

struct EditHooks : Hooks<IRunEditor> {
  // The installed editor, else one that does nothing.
  static IRunEditor& editor() { return get(); }
};
