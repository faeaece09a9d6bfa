#pragma once
// The behaviour editor's cursor by name ("auto", "pointer", "select"). The host page shows it: the name goes
// to the page's "setCursor" through the script bridge. Without a page (the desktop) nothing is asked and the
// cursor stays the platform's.
#include <string>

namespace ui {

class CursorManager {
 public:
  static void select(const std::string& cursor);

  CursorManager() = delete;
};

}  // namespace ui
