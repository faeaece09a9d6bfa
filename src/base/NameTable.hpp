#pragma once
// Enumerations saved by name: a fixed table of names whose position is the value.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace util {

template <std::size_t N>
const char* nameAt(const std::array<const char*, N>& names, std::size_t at, const char* fallback) {
  return at < N ? names[at] : fallback;
}

// The position of that exact name; none for any other text.
template <std::size_t N>
std::optional<std::size_t> indexOfName(const std::array<const char*, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i)
    if (name == names[i]) return i;
  return std::nullopt;
}

}  // namespace util
