/*
 * Converts blend modes to text names and back through one shared table, where anything out of
 * range or unknown becomes normal.
 */
#include "platform/display/BlendMode.hpp"

#include <array>

namespace platform::display {

namespace {
// Indexed by the enum's numeric value, so the order must match BlendMode: "erase" at index 8 is
// ERASE.
constexpr std::array<const char*, 14> kNames = {"normal",   "add",    "subtract", "multiply", "screen",
                                                "lighten",  "darken", "difference", "erase", "invert",
                                                "alpha",    "layer",  "overlay",  "hardlight"};
}

std::string blendModeName(BlendMode mode) {
  auto i = static_cast<std::size_t>(mode);
  return i < kNames.size() ? kNames[i] : "normal";
}

BlendMode blendModeFromName(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (name == kNames[i]) return static_cast<BlendMode>(i);
  return BlendMode::NORMAL;
}

}  // namespace platform::display
