#pragma once
// What the key router asks of the editor: the keys its open windows take first, and the level editor's
// clipboard keys. The editor installs its side once at start-up (editor/shell/Editor); a run without it is
// play-only, and then every call does nothing. Like the class registry it is wiring, not state: the resets
// leave it alone.
#include "base/Hooks.hpp"

namespace platform::events {
class KeyboardEvent;
}

namespace ui {

class IKeyEditor {
 public:
  virtual ~IKeyEditor() = default;

  // Each key event reaches the editor before anything else.
  virtual void keyDown(platform::events::KeyboardEvent& event) { (void)event; }
  virtual void keyUp(platform::events::KeyboardEvent& event) { (void)event; }
  // Whether the level editor's clipboard takes its keys now, then delete, copy, paste and cut.
  virtual bool clipboardReady() { return false; }
  virtual void deleteSelected() {}
  virtual void copySelection() {}
  virtual void paste() {}
  virtual void cutSelection() {}
};

struct KeyHooks : Hooks<IKeyEditor> {
  // The installed editor, else one that does nothing.
  static IKeyEditor& editor() { return get(); }
};

}  // namespace ui
