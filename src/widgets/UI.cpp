#include "widgets/UI.hpp"

#include "platform/app/Mouse.hpp"
#include "platform/system/Resets.hpp"

namespace util {

bool UI::cursorVisible = true;

namespace {
// Back to a shown pointer, whatever was remembered.
const platform::system::ResetRegistration resetOfUI{"util::UI", [] {
                                                      UI::cursorVisible = false;
                                                      UI::toggleCursor(true);
                                                    }};
}  // namespace

void UI::toggleCursor(bool show) {
  // A desktop window always has a pointer; only the state asked for matters.
  if (show == cursorVisible) return;
  cursorVisible = show;
  if (show)
    platform::app::Mouse::show();
  else
    platform::app::Mouse::hide();
}

}  // namespace util
