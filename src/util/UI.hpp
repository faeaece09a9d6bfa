#pragma once
// Interface helpers shared by the editor's pickers.
namespace util {

class UI {
 public:
  // Shows or hides the platform's mouse pointer and remembers the choice.
  static void toggleCursor(bool show);
  static bool get_cursorVisible() { return cursorVisible; }

  UI() = delete;

 private:
  static bool cursorVisible;
};

}  // namespace util
