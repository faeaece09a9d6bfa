/*
 * Translates gate operations to their names and back through one table indexed by the operation's
 * number.
 */
#include "logic/logic/GateType.hpp"

#include <array>

#include "base/NameTable.hpp"

namespace logic::logic {

namespace {
// In the order of the enumerators: XOR is 4 and so stands fifth.
constexpr std::array<const char*, 6> gateTypeNames{"AND", "OR", "NAND", "NOR", "XOR", "XNOR"};
}  // namespace

const char* gateTypeName(GateType type) {
  return util::nameAt(gateTypeNames, static_cast<std::size_t>(type), "AND");
}

std::optional<GateType> gateTypeByName(std::string_view name) {
  const auto at = util::indexOfName(gateTypeNames, name);
  return at ? std::optional<GateType>(static_cast<GateType>(*at)) : std::nullopt;
}

}  // namespace logic::logic
