#pragma once
// The ids the server gives new entities in its replies.
#include <cstdint>
#include <optional>

#include "platform/dynamic/Dynamic.hpp"
#include "platform/system/Num.hpp"

// A server id: a whole number from 1 up that fits the entity's 32-bit id.
inline std::optional<std::int32_t> serverId(const platform::Dynamic& value) {
  if (!value.isNumber()) return std::nullopt;
  const double v = value.toNumber();
  if (!platform::system::num::fitsInt(v) || v < 1) return std::nullopt;
  return static_cast<std::int32_t>(v);
}
