#pragma once
// The values a signal carries between blocks: an optional number, an optional text and an optional list. They
// travel by reference, so sending a signal along a chain copies nothing.
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dynamic/Dynamic.hpp"

namespace core {
class Entity;
class EntityClass;
}  // namespace core

namespace logic {

class Node;
class Port;
class Link;

using NodePtr = std::shared_ptr<Node>;
using PortPtr = std::shared_ptr<Port>;
using LinkPtr = std::shared_ptr<Link>;
using EntityPtr = std::shared_ptr<core::Entity>;
using EntityClassPtr = std::shared_ptr<core::EntityClass>;

using SignalNum = std::optional<double>;
using SignalStr = std::optional<std::string>;
using SignalList = platform::Dynamic::ListPtr;  // null: no list

// The number a block computes with: a missing number, and NaN (which would slip past every clamp), count as 0.
inline double numberOf(const SignalNum& num) { return num && !std::isnan(*num) ? *num : 0.0; }
// A number where a block truncates or places with it: NaN and the infinities are traced (naming `what`) and read
// as no number, like a missing one.
SignalNum finiteNumber(const SignalNum& num, std::string_view what);
// The same number truncated toward zero to an Int, the one conversion blocks use.
std::int32_t intOf(const SignalNum& num);
// A number held between lo and hi; a missing number and NaN stay missing, so no clamp turns them into a bound.
inline SignalNum clampedNumber(const SignalNum& num, double lo, double hi) {
  if (!num || std::isnan(*num)) return std::nullopt;
  return *num < lo ? lo : *num > hi ? hi : *num;
}

}  // namespace logic
