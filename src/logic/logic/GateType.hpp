#pragma once
// The operation of a Logic Gate. Its name is its saved form, the gate's status text and the stem of its icon.
#include <cstdint>
#include <optional>
#include <string_view>

namespace logic::logic {

enum class GateType : std::int32_t { AND = 0, OR = 1, NAND = 2, NOR = 3, XOR = 4, XNOR = 5 };

const char* gateTypeName(GateType type);
// The operation of that exact name; none for any other text.
std::optional<GateType> gateTypeByName(std::string_view name);

}  // namespace logic::logic
