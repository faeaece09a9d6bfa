/*
 * Converts between texts and numbers for the blocks and keeps both within what a Dynamic can hold.
 * Unusable input comes back as no value, mostly with a trace line, so callers test the result
 * instead of catching errors; savedInt is the exception and throws. The size checks share
 * Dynamic::kMaxLength as an inclusive limit.
 */
#include "logic/data/DataText.hpp"

#include <algorithm>
#include <cmath>

#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace logic::data {

using platform::Dynamic;

namespace {

constexpr std::size_t kTraceableBytes = 200;
constexpr double kExactLimit = 9007199254740992.0;  // 2^53

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> readDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  text.remove_prefix(i);
  // num::parseFloat skips a wider set of white space; from here on it sees none, since a text that does not
  // start with a sign, a digit or a point has no number.
  if (text.empty()) return std::nullopt;
  const char c = text.front();
  if (c != '+' && c != '-' && c != '.' && !isDigit(c)) return std::nullopt;
  const double value = platform::system::num::parseFloat(text);
  // A lone sign or point passes the check on the first character, so a missing number can still
  // show up here as NaN.
  if (std::isnan(value)) return std::nullopt;
  return value;
}

std::optional<std::int64_t> truncated(const SignalNum& given, std::string_view what) {
  const SignalNum num = finiteNumber(given, what);
  if (!num) return std::nullopt;
  // The clamp has to come before the cast, since casting a double outside the int64 range is
  // undefined. 2.9 gives 2, -2.9 gives -2, and 1e300 gives 2^53.
  const double held = std::clamp(std::trunc(*num), -kExactLimit, kExactLimit);
  return static_cast<std::int64_t>(held);
}

std::optional<std::string> joinedText(const Dynamic::List& items, std::string_view what) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += items[i].toText();
    // Tested after each item, so the text overshoots the limit by one item and its comma at most
    // before the join is given up. An empty list joins to an empty text, which is a valid result
    // and not a refusal.
    if (out.size() > Dynamic::kMaxLength) {
      TRACE("ERROR: " + std::string(what) + ": the list joined is longer than " +
            std::to_string(Dynamic::kMaxLength) + " bytes, refused");
      return std::nullopt;
    }
  }
  return out;
}

bool textFits(std::size_t size, std::string_view what) {
  if (size <= Dynamic::kMaxLength) return true;
  TRACE("ERROR: " + std::string(what) + ": a text of " + std::to_string(size) + " bytes is longer than " +
        std::to_string(Dynamic::kMaxLength) + ", refused");
  return false;
}

std::string traceable(std::string_view text) {
  // Only texts longer than the limit go on, so text[cut] below starts at a byte that exists. If a
  // three-byte character starts at 198, the cut steps from 200 back to 198 and drops it whole.
  if (text.size() <= kTraceableBytes) return std::string(text);
  // Cut before a character, not inside one, so the line stays valid UTF-8.
  std::size_t cut = kTraceableBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "...";
}

std::optional<std::int32_t> savedInt(const Dynamic& value) {
  if (value.isNull()) return std::nullopt;
  if (!value.isNumber() || !std::isfinite(value.asFloat()))
    throw platform::dynamic::ValueError("not a number: " + traceable(value.toText()));
  return platform::system::num::toInt(value.asFloat());
}

}  // namespace logic::data
