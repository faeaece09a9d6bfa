/*
 * Switches the platform's mouse pointer on or off and keeps the last choice in one process-wide
 * flag, which a registered reset returns to shown.
 */
#include "util/UI.hpp"

#include "platform/app/Mouse.hpp"
#include "platform/system/Resets.hpp"

namespace util {

bool UI::cursorVisible = true;

namespace {
const platform::system::ResetRegistration resetOfUI{"util::UI", [] { UI::toggleCursor(true); }};
}  // namespace

void UI::toggleCursor(bool show) {
  cursorVisible = show;
  if (show)
    platform::app::Mouse::show();
  else
    platform::app::Mouse::hide();
}

}  // namespace util
