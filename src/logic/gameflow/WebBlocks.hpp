#pragma once
// What the web blocks (Leaderboard, Achievement) share: the settings they hand their in-game window, and the
// warning of a block that no longer talks to the web API.
#include <cmath>
#include <optional>
#include <string>

#include "platform/dynamic/Dynamic.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/UITheme.hpp"

namespace logic::gameflow {

// A saved number, or none (the window's default place) for anything else.
inline std::optional<double> windowPos(const platform::Dynamic& value) {
  if (value.isNumber() && std::isfinite(value.toNumber())) return value.toNumber();
  return std::nullopt;
}

// Stores a position setting and hands it to the window's field (none: no window yet).
inline platform::Dynamic placeWindow(platform::Dynamic& stored, const platform::Dynamic& value,
                                     std::optional<double>* windowField) {
  stored = value;
  if (windowField) *windowField = windowPos(value);
  return stored;
}

// Stores a theme name and gives the window that theme's colours; a missing name is refused and an unknown one
// keeps the colours, each with a trace.
template <class Window>
std::optional<std::string> themeWindow(std::optional<std::string>& stored, const std::optional<std::string>& name,
                                       Window* window) {
  if (!name) {
    TRACE("WARN: ignoring request to set null theme");
    return stored;
  }
  stored = name;
  if (window) {
    if (const auto* palette = ui::hud::UITheme::palette(*name))
      window->set_theme(*palette);
    else
      TRACE("unknown theme \"" + *name + "\"; the window's colours stay");
    window->needsRedraw = true;
  }
  return stored;
}

// `what` is the block's name ("Leaderboard"): the banner stands out in a long trace.
inline void traceDisconnected(const std::string& what) {
  TRACE("****************************************");
  TRACE("Warning! " + what + " updates are disconnected.");
  TRACE("****************************************");
}

}  // namespace logic::gameflow
