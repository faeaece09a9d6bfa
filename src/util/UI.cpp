#include "util/UI.hpp"

#include "platform/app/Mouse.hpp"

namespace util {

bool UI::cursorVisible = true;

void UI::toggleCursor(bool show) {
  cursorVisible = show;
  if (show)
    platform::app::Mouse::show();
  else
    platform::app::Mouse::hide();
}

}  // namespace util
