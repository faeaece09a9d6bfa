#pragma once
#include <string>
#include <string_view>

namespace platform::display {

enum class BlendMode {
  NORMAL, ADD, SUBTRACT, MULTIPLY, SCREEN, LIGHTEN, DARKEN, DIFFERENCE, ERASE, INVERT, ALPHA, LAYER, OVERLAY,
  HARDLIGHT
};

// Names as the blend-mode texts: "normal", "add", "hardlight", …
std::string blendModeName(BlendMode mode);
// Unknown names give NORMAL.
BlendMode blendModeFromName(std::string_view name);

}  // namespace platform::display
