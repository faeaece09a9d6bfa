#pragma once
// UTF-8 text by code points. Invalid bytes never stop a loop: each reads as U+FFFD and counts as one code point.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::system {

class Utf8 {
 public:
  static constexpr char32_t kReplacement = 0xFFFD;

  static bool validate(std::string_view text);
  static std::size_t length(std::string_view text);  // in code points

  // Decodes the code point at byte offset pos and moves pos past it; kReplacement for an invalid sequence
  // (one byte consumed). pos must be below text.size().
  static char32_t decode(std::string_view text, std::size_t& pos);
  static std::string encode(char32_t codePoint);  // surrogates and values past U+10FFFF give U+FFFD
  static void append(std::string& out, char32_t codePoint);

  // Code point at a code-point index; none when out of range.
  static std::optional<char32_t> charCodeAt(std::string_view text, std::size_t index);
  // Code points [pos, pos + len), clamped to the text; len none means to the end.
  static std::string sub(std::string_view text, std::size_t pos, std::optional<std::size_t> len = std::nullopt);
  // Calls fn(codePoint, byteOffset) for each code point in order.
  static void forEach(std::string_view text, const std::function<void(char32_t, std::size_t)>& fn);

  static std::string toUpperAscii(std::string_view text);
  static std::string toLowerAscii(std::string_view text);
};

}  // namespace platform::system
