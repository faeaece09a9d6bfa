#include "ui/CursorManager.hpp"

namespace ui {

namespace {
std::string cursorName = "auto";
}

void CursorManager::select(const std::string& name) { cursorName = name; }

const std::string& CursorManager::current() { return cursorName; }

}  // namespace ui
