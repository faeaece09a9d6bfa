#pragma once
#include <string>

namespace platform::app {

// The mouse pointer over the window: shown or hidden, and its shape. Without a window (headless)
// the state is only remembered.
class Mouse {
 public:
  static void show();
  static void hide();
  static bool isVisible();

  // Pointer shapes by name: "auto" and "arrow" (the usual arrow), "button" and "hand" (a pointing
  // hand), "ibeam", "crosshair", "move", "wait", "resize_ns", "resize_we", "resize_nesw",
  // "resize_nwse". An unknown name is traced and changes nothing.
  static void set_cursor(const std::string& name);
  static const std::string& get_cursor();

  // Back to a visible arrow (tests).
  static void reset();
};

}  // namespace platform::app
