#pragma once
// JSON text in and out of Dynamic values.
#include <optional>
#include <string>
#include <string_view>

#include "platform/dynamic/Dynamic.hpp"

namespace platform::dynamic {

class Json {
 public:
  // Nesting deeper than this is refused, so hostile input cannot exhaust the stack.
  static constexpr int kMaxDepth = 512;

  // Objects keep the order of the text (a repeated name keeps its first place and its last value); whole
  // numbers that fit 32 bits become Int, other numbers Float. On failure: none, with the reason in *error.
  // Never throws.
  static std::optional<Dynamic> parse(std::string_view text, std::string* error = nullptr);

  // Compact text unless indent is given (then one member per line, "name": value). Floats take the standard
  // number text (10.0 prints 10); NaN, infinities, functions and host objects print as null.
  static std::string stringify(const Dynamic& value, std::string_view indent = {});

  // A JSON string literal, quotes included.
  static std::string quote(std::string_view text);
};

}  // namespace platform::dynamic
