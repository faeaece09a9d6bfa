#include "editor/shell/CursorManager.hpp"

#include "platform/app/PageBridge.hpp"

namespace ui {

void CursorManager::select(const std::string& cursor) {
  if (!platform::app::PageBridge::available()) return;
  // Sent on every move, changed or not: the page keeps no state the program relies on.
  platform::app::PageBridge::call("setCursor", cursor);
}

}  // namespace ui
