/*
 * Converts between floats, 32-bit integers and text, with fixed answers for NaN, overflow and a
 * zero divisor. The arithmetic goes through unsigned values, where overflow wraps, and comes back
 * as signed. The parsers scan the longest usable prefix by hand; parseFloat then leaves the
 * numeric value to strtod. Text is read and written with a point as the decimal mark, whatever the
 * process locale.
 */
#include "platform/system/Num.hpp"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace platform::system::num {

namespace {
// 2^63 is exact as a double while the largest int64 is not, so toInt tests its upper bound with a
// strict less-than.
constexpr double kTwo63 = 9223372036854775808.0;

std::int32_t fromBits(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }  // modular since C++20
std::uint32_t bitsOf(std::int32_t v) { return static_cast<std::uint32_t>(v); }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// strtod follows the process locale's decimal point; the C locale keeps "1.5" meaning 1.5 everywhere.
locale_t cLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

std::string specialText(double value) {
  if (std::isnan(value)) return "NaN";
  return value > 0 ? "Infinity" : "-Infinity";
}
}  // namespace

std::int32_t toInt(double value) {
  // NaN: the hardware's 32-bit conversion gives its "indefinite" value, which the system relies on.
  if (std::isnan(value)) return std::numeric_limits<std::int32_t>::min();
  if (value >= -2147483647.0 && value <= 2147483647.0) return static_cast<std::int32_t>(value);
  // Outside the 64-bit range (infinities too) the 64-bit conversion yields 0x8000000000000000: low bits 0.
  if (!(value >= -kTwo63 && value < kTwo63)) return 0;
  // 3000000000.0 lands here: its low 32 bits read as signed are 3000000000 - 4294967296 =
  // -1294967296. -2147483648.0 comes this way too and keeps its value.
  auto wide = static_cast<std::int64_t>(value);
  return fromBits(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
}

std::int32_t add(std::int32_t a, std::int32_t b) { return fromBits(bitsOf(a) + bitsOf(b)); }
std::int32_t sub(std::int32_t a, std::int32_t b) { return fromBits(bitsOf(a) - bitsOf(b)); }
std::int32_t mul(std::int32_t a, std::int32_t b) { return fromBits(bitsOf(a) * bitsOf(b)); }
std::int32_t neg(std::int32_t a) { return fromBits(0u - bitsOf(a)); }
// Masking keeps the count in 0..31, since C++ leaves a shift by 32 or more undefined: shl(1, 33)
// shifts by 1 and gives 2.
std::int32_t shl(std::int32_t a, int count) { return fromBits(bitsOf(a) << (count & 31)); }
std::int32_t shr(std::int32_t a, int count) { return a >> (count & 31); }  // arithmetic on signed since C++20
std::int32_t ushr(std::int32_t a, int count) { return fromBits(bitsOf(a) >> (count & 31)); }

std::int32_t div(std::int32_t a, std::int32_t b) {
  if (b == 0) return 0;
  // -2147483648 / -1 does not fit in 32 bits and is undefined as a signed division, so the
  // wrapping negation stands in for it.
  if (b == -1) return neg(a);
  return a / b;
}

std::int32_t mod(std::int32_t a, std::int32_t b) {
  // The remainder by -1 is 0 for any a; answering early avoids -2147483648 % -1, which is
  // undefined.
  if (b == 0 || b == -1) return 0;
  return a % b;
}

std::optional<std::int32_t> parseInt(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Unsigned, so that long inputs wrap: "4294967295" ends as -1, and "0x123456789" keeps its last
  // eight digits, 0x23456789.
  std::uint32_t acc = 0;
  if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    i += 2;
    // The "0" before the x is itself a digit, so "0x" alone reads as 0.
    for (int d; i < n && (d = hexValue(text[i])) >= 0; ++i) acc = (acc << 4) | static_cast<std::uint32_t>(d);
  } else {
    bool any = false;
    for (; i < n && isDigit(text[i]); ++i) {
      acc = acc * 10u + static_cast<std::uint32_t>(text[i] - '0');
      any = true;
    }
    if (!any) return std::nullopt;
  }
  return fromBits(negative ? 0u - acc : acc);
}

std::int32_t parseIntOr0(std::string_view text) { return parseInt(text).value_or(0); }

double parseFloat(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && isSpace(text[i])) ++i;
  const std::size_t start = i;
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && isDigit(text[i])) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && isDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return std::numeric_limits<double>::quiet_NaN();
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    // The exponent is scanned through j and taken only when a digit follows, so "3em" reads as 3
    // and "1e5" as 100000.
    std::size_t j = i + 1;
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < n && isDigit(text[j])) {
      while (j < n && isDigit(text[j])) ++j;
      i = j;
    }
  }
  // The prefix is plain decimal, so strtod cannot wander into hexadecimal or "inf"; it also handles overflow.
  std::string prefix(text.substr(start, i - start));
  return strtod_l(prefix.c_str(), nullptr, cLocale());
}

std::string numberToString(double value) {
  if (!std::isfinite(value)) return specialText(value);
  char buf[64];
  // Fifteen significant digits hide binary rounding: 0.1 + 0.2 comes out as "0.3", where
  // numberToShortestString gives "0.30000000000000004".
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  return std::string(buf, res.ptr);
}

std::string numberToShortestString(double value) {
  if (!std::isfinite(value)) return specialText(value);
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

std::string intToString(std::int64_t value) { return std::to_string(value); }

// trunc leaves an infinity equal to itself, hence the separate finite test.
bool isWhole(double value) { return std::isfinite(value) && std::trunc(value) == value; }

bool fitsInt(double value) { return isWhole(value) && value >= -2147483648.0 && value <= 2147483647.0; }

}  // namespace platform::system::num
