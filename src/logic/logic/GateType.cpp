#include "logic/logic/GateType.hpp"

#include <array>

namespace logic::logic {

namespace {
constexpr std::array<const char*, 6> gateTypeNames{"AND", "OR", "NAND", "NOR", "XOR", "XNOR"};
}  // namespace

const char* gateTypeName(GateType type) {
  const auto at = static_cast<std::size_t>(type);
  return at < gateTypeNames.size() ? gateTypeNames[at] : "AND";
}

std::optional<GateType> gateTypeByName(std::string_view name) {
  for (std::size_t i = 0; i < gateTypeNames.size(); ++i)
    if (name == gateTypeNames[i]) return static_cast<GateType>(i);
  return std::nullopt;
}

}  // namespace logic::logic
