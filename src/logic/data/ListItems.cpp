/*
 * Reads list items as texts and numbers, and reorders lists in place for the list blocks. Nothing
 * is kept between calls; sorting and shuffling change the list passed in, so every holder of that
 * list sees the new order. Missing items are told apart from unreadable ones by itemText and
 * itemNumber, which give no value for them, while wholeValue counts both as 0.
 */
#include "logic/data/ListItems.hpp"

#include "logic/data/DataText.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "platform/system/Num.hpp"
#include "platform/system/Random.hpp"
#include "platform/system/Trace.hpp"

namespace logic::data {

using platform::Dynamic;
namespace num = platform::system::num;

std::int32_t leadingInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  // The sign is stepped over as it is read, and only one is taken: "-12" goes on at the 1, while
  // "+-5" stops at the second sign and gives 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Counted in 64 bits and held at just past the 32-bit range, so any run of digits stays exact enough.
  constexpr std::int64_t cap = std::int64_t{1} << 32;
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min(cap, value * 10 + (text[i] - '0'));
  if (negative) value = -value;
  // "99999999999" is held at 4294967296 by the loop and comes out as 2147483647; with a minus sign
  // it comes out as -2147483648.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max()));
}

double leadingNumber(std::string_view text) {
  return readDecimal(text).value_or(std::numeric_limits<double>::quiet_NaN());
}

bool mayGrow(const Dynamic::List& list, std::size_t more, const char* where) {
  // Testing `more` first keeps the unsigned subtraction from wrapping, and subtracting instead of
  // adding keeps a huge `more` from overflowing the sum.
  if (more <= Dynamic::kMaxLength && list.size() <= Dynamic::kMaxLength - more) return true;
  TRACE(std::string(where) + ": a list of " + std::to_string(list.size()) + " items cannot take " +
        std::to_string(more) + " more (the most is " + std::to_string(Dynamic::kMaxLength) + "); refused");
  return false;
}

SignalStr itemText(const Dynamic& item) {
  if (item.isNull()) return std::nullopt;
  if (const auto* text = item.textPtr()) return *text;
  return item.toText();
}

SignalNum itemNumber(const Dynamic& item) {
  if (item.isNull()) return std::nullopt;
  if (const auto* text = item.textPtr()) return leadingNumber(*text);
  return item.toNumber();
}

std::optional<std::string> joinItems(const Dynamic::List& list, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += separator;
    if (const auto* text = list[i].textPtr())
      out += *text;
    else
      out += list[i].toText();
    // Checked after each item, so the text overshoots the limit by one separator and one item at
    // most before it is given up. A text of exactly the limit passes.
    if (out.size() > Dynamic::kMaxLength) {
      TRACE("joined list passes " + std::to_string(Dynamic::kMaxLength) + " bytes; not joined");
      return std::nullopt;
    }
  }
  return out;
}

std::string listStatus(const Dynamic::List& list) {
  if (list.empty()) return "[empty]";
  return joinItems(list, ",").value_or("[" + std::to_string(list.size()) + " items]");
}

void sortItems(Dynamic::List& list, const ItemCompare& compare) {
  const std::size_t n = list.size();
  if (n < 2) return;
  // Bottom-up merge: each merge step takes from the right run only when its item comes strictly first, which
  // keeps equal items in order and reads every index once, whatever the comparison answers.
  std::vector<Dynamic> from(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
  // The items now live in the two buffers and come back only at the end, so a comparison must look
  // at its arguments and not at the list.
  std::vector<Dynamic> to(n);
  for (std::size_t width = 1; width < n; width *= 2) {
    // With 5 items and width 1 the pairs are 0-1 and 2-3, and item 4 has an empty right run
    // because `mid` and `hi` stop at n; it is simply moved across.
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = std::min(n, lo + width);
      const std::size_t hi = std::min(n, lo + 2 * width);
      std::size_t a = lo, b = mid, k = lo;
      while (a < mid && b < hi) to[k++] = std::move(compare(from[b], from[a]) < 0 ? from[b++] : from[a++]);
      while (a < mid) to[k++] = std::move(from[a++]);
      while (b < hi) to[k++] = std::move(from[b++]);
    }
    // The merged runs become the source of the next pass, so the result is in `from` whichever
    // number of passes ran.
    std::swap(from, to);
  }
  std::move(from.begin(), from.end(), list.begin());
}

void shuffleItems(Dynamic::List& list) {
  const std::size_t n = list.size();
  // The loop below would swap two items every time, so for them a draw decides.
  if (n == 2) {
    if (platform::system::Random::random() >= 0.5) std::swap(list[0], list[1]);
    return;
  }
  // An empty list or a single item starts at 0 and skips the loop. With i = 3 a draw of 0.7 gives
  // 2.1, so places 2 and 3 swap; the min keeps the partner below i even for a draw of 1.
  for (std::size_t i = n > 0 ? n - 1 : 0; i >= 1; --i) {
    const auto j = static_cast<std::size_t>(std::floor(platform::system::Random::random() * static_cast<double>(i)));
    std::swap(list[std::min(j, i - 1)], list[i]);
  }
}

std::int32_t wholeValue(const Dynamic& item) {
  if (const auto* text = item.textPtr()) return leadingInt(*text);
  if (item.isNumber()) return num::toInt(item.toNumber());
  return 0;
}

}  // namespace logic::data
