#pragma once
// What the web blocks (Leaderboard, Achievement) share: the position they hand their in-game window, and the
// warning of a block that no longer talks to the web API.
#include <cmath>
#include <optional>
#include <string>

#include "platform/dynamic/Dynamic.hpp"
#include "platform/system/Trace.hpp"

namespace logic::gameflow {

// A saved number, or none (the window's default place) for anything else.
inline std::optional<double> windowPos(const platform::Dynamic& value) {
  if (value.isNumber() && std::isfinite(value.toNumber())) return value.toNumber();
  return std::nullopt;
}

// `what` is the block's name ("Leaderboard"): the banner stands out in a long trace.
inline void traceDisconnected(const std::string& what) {
  TRACE("****************************************");
  TRACE("Warning! " + what + " updates are disconnected.");
  TRACE("****************************************");
}

}  // namespace logic::gameflow
