#pragma once
// The Keyboard trigger's settings panel. Only the key names are built so far, and those are the run-time's
// table (ui::KeyNames): the block's status shows them too.
#include <cstdint>
#include <string>

#include "input/KeyNames.hpp"

namespace ui::nodeproperties {

class KeyboardProperties {
 public:
  static std::string codeToString(std::int32_t code) { return KeyNames::codeToString(code); }
};

}  // namespace ui::nodeproperties
