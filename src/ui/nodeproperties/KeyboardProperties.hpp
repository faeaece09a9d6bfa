#pragma once
// The Keyboard trigger's settings panel. Only the key names are built so far: the block's status shows them.
#include <cstdint>
#include <string>

namespace ui::nodeproperties {

class KeyboardProperties {
 public:
  // The display name of a key code: empty for 0, "Any" for -1, a name for the named keys, else the one
  // character of that code.
  static std::string codeToString(std::int32_t code);
};

}  // namespace ui::nodeproperties
