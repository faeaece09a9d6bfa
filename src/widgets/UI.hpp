#pragma once
// Interface helpers shared by the editor's pickers.
namespace util {

class UI {
 public:
  // Shows or hides the platform's mouse pointer and remembers the choice; nothing happens when the pointer
  // is already in the asked state.
  static void toggleCursor(bool show);
  static bool get_cursorVisible() { return cursorVisible; }

  UI() = delete;

  static bool cursorVisible;
};

}  // namespace util
