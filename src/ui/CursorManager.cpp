/*
 * Translates the editor's cursor names into platform pointer shapes and remembers the name last
 * selected. A name absent from the table changes neither the pointer nor the remembered name and
 * is traced.
 */
#include "ui/CursorManager.hpp"

#include "platform/app/Mouse.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace ui {

namespace {
std::string cursorManagerName = "auto";
const platform::system::ResetRegistration resetOfCursorManager{"ui::CursorManager", [] { cursorManagerName = "auto"; }};

// The editor's cursor names and the platform's pointer shapes.
struct CursorManagerShape {
  const char* name;
  const char* shape;
};
constexpr CursorManagerShape cursorManagerShapes[] = {
    {"auto", "auto"},
    {"pointer", "hand"},
    {"select", "crosshair"},
};
}  // namespace

void CursorManager::select(const std::string& name) {
  for (const auto& entry : cursorManagerShapes) {
    if (name != entry.name) continue;
    cursorManagerName = name;
    platform::app::Mouse::set_cursor(entry.shape);
    return;
  }
  TRACE("unknown cursor: " + name);
}

// Gives the editor's name, not the platform's shape: after selecting "pointer" it returns
// "pointer", although the platform was given "hand".
const std::string& CursorManager::current() { return cursorManagerName; }

}  // namespace ui
