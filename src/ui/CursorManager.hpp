#pragma once
// The mouse cursor by name: "auto", "pointer", "select".
#include <string>

namespace ui {

class CursorManager {
 public:
  static void select(const std::string& name);
  static const std::string& current();
};

}  // namespace ui
