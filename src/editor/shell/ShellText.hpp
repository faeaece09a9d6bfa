#pragma once
// A text from a reply as the shell shows it: its text form, cut to a length a line can hold, so a reply of any
// size makes a label of bounded size.
#include <cstddef>
#include <string>

#include "platform/dynamic/Dynamic.hpp"
#include "platform/system/Utf8.hpp"

namespace shelltext {

constexpr std::size_t kMaxShown = 120;  // code points

inline std::string shown(const platform::Dynamic& value, std::size_t max = kMaxShown) {
  const std::string text = value.toText();
  if (text.size() <= max || platform::system::Utf8::length(text) <= max) return text;
  return platform::system::Utf8::sub(text, 0, max) + "...";
}

}  // namespace shelltext
