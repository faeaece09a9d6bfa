/*
 * Builds 32-bit ARGB colours from text, integers or fractions, and replaces single channels.
 * Channel values meet in join, which packs them without masking; fromARGBf scales its fractions
 * first. The setters read the other three channels back from value and pack all four anew.
 * fromString bypasses join, since its number already is the whole colour.
 */
#include "base/Color.hpp"

#include <cctype>
#include <cstdint>

#include "platform/system/Num.hpp"

namespace util {

namespace {

// Shifting as unsigned keeps a large alpha from running into the sign bit of a signed integer.
std::uint32_t bits(std::int32_t v) { return static_cast<std::uint32_t>(v); }

// The parts are combined with OR, not added: a green of 256 sets the lowest red bit and leaves
// green 0, while an alpha of 256 is shifted out entirely.
Color join(std::int32_t a, std::int32_t r, std::int32_t g, std::int32_t b) {
  return Color(static_cast<std::int32_t>((bits(a) << 24) | (bits(r) << 16) | (bits(g) << 8) | bits(b)));
}

int digitValue(char c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9') d = c - '0';
  else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
  // Rejects letters in base 10, where 'a' gives 10, and passes on the -1 of a character that is no
  // digit.
  return d < base ? d : -1;
}

// Reads white space, a sign and digits of the base; the magnitude saturates at `limit`. None when no digit.
std::optional<std::pair<bool, std::uint64_t>> readNumber(std::string_view text, int base, std::uint64_t limit) {
  std::size_t pos = 0;
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  std::uint64_t magnitude = 0;
  bool any = false;
  for (; pos < text.size(); ++pos) {
    int d = digitValue(text[pos], base);
    // Text after the digits is ignored, so "12px" reads as 12.
    if (d < 0) break;
    any = true;
    magnitude = magnitude * base + d;
    // With the hexadecimal limit the next step reaches at most 2^32 * 16 + 15, far inside 64 bits.
    if (magnitude > limit) magnitude = limit + 1;  // stays past the limit without overflowing
  }
  if (!any) return std::nullopt;
  return std::make_pair(negative, magnitude);
}

}  // namespace

Color Color::fromString(std::optional<std::string_view> text) {
  if (!text) return Color(0);
  // The prefix must come first: " 0x10" and "-0x10" take the decimal path, stop at the x and give
  // 0.
  if (text->size() >= 2 && (*text)[0] == '0' && ((*text)[1] == 'x' || (*text)[1] == 'X')) {
    auto read = readNumber(text->substr(2), 16, 0xFFFFFFFFu);
    if (!read) return Color(0);
    std::uint32_t v = read->second > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(read->second);
    // A sign after the prefix wraps modulo 2^32, so "0x-1" becomes 0xFFFFFFFF.
    if (read->first) v = 0u - v;
    return Color(static_cast<std::int32_t>(v));
  }
  auto read = readNumber(*text, 10, 2147483648u);
  if (!read) return Color(0);
  auto [negative, magnitude] = *read;
  if (negative) {
    // This magnitude does not fit a signed 32-bit integer, so it cannot go through the negation
    // below.
    if (magnitude >= 2147483648u) return Color(INT32_MIN);
    return Color(-static_cast<std::int32_t>(magnitude));
  }
  // Opaque red written as unsigned decimal, 4294901760, therefore ends as 0x7FFFFFFF.
  if (magnitude > 2147483647u) return Color(INT32_MAX);
  return Color(static_cast<std::int32_t>(magnitude));
}

Color Color::fromARGBi(std::int32_t a, std::int32_t r, std::int32_t g, std::int32_t b) { return join(a, r, g, b); }

Color Color::fromARGBf(double a, double r, double g, double b) {
  namespace num = platform::system::num;
  // Truncation makes 0.5 into 127, from 127.5.
  return join(num::toInt(a * 255), num::toInt(r * 255), num::toInt(g * 255), num::toInt(b * 255));
}

std::int32_t Color::set_ai(std::int32_t v) {
  value = join(v, get_ri(), get_gi(), get_bi());
  // Returns v as passed, which differs from get_ai when v lies outside 0 to 255.
  return v;
}
std::int32_t Color::set_ri(std::int32_t v) {
  value = join(get_ai(), v, get_gi(), get_bi());
  return v;
}
std::int32_t Color::set_gi(std::int32_t v) {
  value = join(get_ai(), get_ri(), v, get_bi());
  return v;
}
std::int32_t Color::set_bi(std::int32_t v) {
  value = join(get_ai(), get_ri(), get_gi(), v);
  return v;
}
double Color::set_af(double v) {
  // Here the untouched channels also pass through fractions and are scaled and truncated again.
  value = fromARGBf(v, get_rf(), get_gf(), get_bf());
  return v;
}
double Color::set_rf(double v) {
  value = fromARGBf(get_af(), v, get_gf(), get_bf());
  return v;
}
double Color::set_gf(double v) {
  value = fromARGBf(get_af(), get_rf(), v, get_bf());
  return v;
}
double Color::set_bf(double v) {
  value = fromARGBf(get_af(), get_rf(), get_gf(), v);
  return v;
}

}  // namespace util
