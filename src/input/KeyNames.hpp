#pragma once
// The display names of key codes, as a Keyboard block's status and its settings panel show them.
#include <cstdint>
#include <string>

namespace ui {

class KeyNames {
 public:
  // The display name of a key code: empty for 0, "Any" for -1, a name for the named keys, else the one
  // character of that code.
  static std::string codeToString(std::int32_t code);

  KeyNames() = delete;
};

}  // namespace ui
