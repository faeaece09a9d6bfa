#pragma once
// The position a web block hands its shared in-game window: a saved number, or none (the window's default
// place) for anything else.
#include <cmath>
#include <optional>

#include "platform/dynamic/Dynamic.hpp"

namespace logic::gameflow {

inline std::optional<double> windowPos(const platform::Dynamic& value) {
  if (value.isNumber() && std::isfinite(value.toNumber())) return value.toNumber();
  return std::nullopt;
}

}  // namespace logic::gameflow
