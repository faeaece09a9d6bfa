#pragma once
// How the world is fitted to the stage.
#include <optional>
#include <string>
#include <string_view>

enum class ScaleMode { None = 0, Zoom = 1, Letterbox = 2, Stretch = 3, ExpandView = 4 };

// "None", "Zoom", "Letterbox", "Stretch", "ExpandView".
std::string scaleModeName(ScaleMode mode);
// By constructor name (as scaleModeName writes it) or by index; none when there is no such mode.
std::optional<ScaleMode> scaleModeByName(std::string_view name);
std::optional<ScaleMode> scaleModeByIndex(int index);
// The short texts of start-up parameters and build constants: "expand", "letterbox", "none", "stretch",
// "zoom"; none for any other text.
std::optional<ScaleMode> scaleModeFromSetting(std::string_view text);
