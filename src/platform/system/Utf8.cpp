/*
 * Reads, checks, cuts and builds UTF-8 text by code points. Everything that walks the text steps
 * through decode, which moves a byte position by at least one, so the loops end on invalid input
 * too and agree on where each code point starts. Code-point indexes are turned into byte offsets
 * by offsetOf, which decodes from the start of the text, so an indexed look-up costs time in
 * proportion to the index.
 */
#include "platform/system/Utf8.hpp"

namespace platform::system {

namespace {
bool isCont(unsigned char c) { return (c & 0xC0) == 0x80; }

// Byte offset of code point `index`, or npos when the text is shorter.
std::size_t offsetOf(std::string_view text, std::size_t index) {
  // An index equal to the length gives text.size(), not npos: for "ab", 2 gives 2 and 3 gives
  // npos. The callers treat the two cases apart.
  std::size_t pos = 0;
  for (std::size_t i = 0; i < index; ++i) {
    if (pos >= text.size()) return std::string_view::npos;
    Utf8::decode(text, pos);
  }
  return pos;
}
}  // namespace

char32_t Utf8::decode(std::string_view text, std::size_t& pos) {
  const auto n = text.size();
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int extra;
  char32_t cp;
  char32_t min;
  // The lead bytes 0xC0 and 0xC1 are left out because they could only start overlong forms of
  // ASCII; min lets the check after the loop catch the longer overlong forms.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  for (int i = 1; i <= extra; ++i) {
    // A cut or broken sequence consumes its lead byte alone, so the byte that broke it is decoded
    // afresh: E2 41 gives U+FFFD, then "A".
    if (pos + static_cast<std::size_t>(i) >= n || !isCont(static_cast<unsigned char>(text[pos + i]))) {
      ++pos;
      return kReplacement;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
  }
  // E0 80 80 gets here with cp 0, below min 0x800, and is refused as overlong.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += static_cast<std::size_t>(extra) + 1;
  return cp;
}

bool Utf8::validate(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t before = pos;
    char32_t cp = decode(text, pos);
    // A genuine U+FFFD is three bytes long; a one-byte step to U+FFFD marks a bad sequence.
    if (cp == kReplacement && pos - before == 1) return false;
  }
  return true;
}

std::size_t Utf8::length(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) decode(text, pos);
  return count;
}

void Utf8::append(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string Utf8::encode(char32_t cp) {
  std::string out;
  append(out, cp);
  return out;
}

std::optional<char32_t> Utf8::charCodeAt(std::string_view text, std::size_t index) {
  std::size_t pos = offsetOf(text, index);
  // An index just past the last code point yields text.size(), where decode has no byte to read.
  if (pos == std::string_view::npos || pos >= text.size()) return std::nullopt;
  return decode(text, pos);
}

std::string Utf8::sub(std::string_view text, std::size_t pos, std::optional<std::size_t> len) {
  std::size_t begin = offsetOf(text, pos);
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.size();
  // The loop stops at the end of the text, so a large len is clamped. Invalid bytes inside the
  // range are copied as they are, not replaced.
  if (len) {
    end = begin;
    for (std::size_t i = 0; i < *len && end < text.size(); ++i) decode(text, end);
  }
  return std::string(text.substr(begin, end - begin));
}

void Utf8::forEach(std::string_view text, const std::function<void(char32_t, std::size_t)>& fn) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t at = pos;
    char32_t cp = decode(text, pos);
    fn(cp, at);
  }
}

std::string Utf8::toUpperAscii(std::string_view text) {
  std::string out(text);
  // Bytes of multi-byte sequences lie outside a to z, so non-ASCII text passes unchanged.
  for (auto& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string Utf8::toLowerAscii(std::string_view text) {
  std::string out(text);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace platform::system
