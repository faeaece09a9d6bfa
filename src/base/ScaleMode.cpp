/*
 * Translates scale modes to and from their names, indexes and setting texts.
 */
#include "base/ScaleMode.hpp"

#include <array>

namespace {
// The position in this table is the enum's value, so both must keep the same order.
constexpr std::array<const char*, 5> kNames = {"None", "Zoom", "Letterbox", "Stretch", "ExpandView"};
}

std::string scaleModeName(ScaleMode mode) {
  // A value outside the enum, even a negative one, becomes an index past the table and reads as
  // "None".
  const auto i = static_cast<std::size_t>(mode);
  return i < kNames.size() ? kNames[i] : "None";
}

std::optional<ScaleMode> scaleModeByName(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (name == kNames[i]) return static_cast<ScaleMode>(i);
  return std::nullopt;
}

std::optional<ScaleMode> scaleModeByIndex(int index) {
  if (index < 0 || index >= static_cast<int>(kNames.size())) return std::nullopt;
  return static_cast<ScaleMode>(index);
}

// Matching is exact, lower case included: "expand" gives ExpandView, while "ExpandView" gives none
// here.
std::optional<ScaleMode> scaleModeFromSetting(std::string_view text) {
  if (text == "expand") return ScaleMode::ExpandView;
  if (text == "letterbox") return ScaleMode::Letterbox;
  if (text == "none") return ScaleMode::None;
  if (text == "stretch") return ScaleMode::Stretch;
  if (text == "zoom") return ScaleMode::Zoom;
  return std::nullopt;
}
