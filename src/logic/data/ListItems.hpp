#pragma once
// What the list blocks share about the items they hold: reading numbers out of texts, the items' text form,
// the bounds a list may grow to, and the in-place orders (a sort that holds whatever its comparison does, and
// the shuffle every item leaves its place in).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "logic/Signal.hpp"
#include "platform/dynamic/Dynamic.hpp"

namespace logic::data {

// The decimal integer a text starts with (blanks and one sign first), clamped to the 32-bit range; 0 when it
// starts with no digit. No hexadecimal, no wrapping.
std::int32_t leadingInt(std::string_view text);
// The longest decimal number a text starts with; NaN when none.
double leadingNumber(std::string_view text);

// Whether a list may take `more` items: refused (traced with `where`) past the value model's limit.
bool mayGrow(const platform::Dynamic::List& list, std::size_t more, const char* where);

// An item as a text ("%.15g" numbers; a missing item has none) and as a number (texts read as floats,
// NaN when they hold none; a missing item has none).
SignalStr itemText(const platform::Dynamic& item);
SignalNum itemNumber(const platform::Dynamic& item);
// The items joined by `separator` in their standard text form (a missing item is "null"); none (traced) when
// the text would pass the value model's limit.
std::optional<std::string> joinItems(const platform::Dynamic::List& list, std::string_view separator);
// "[empty]" for a list without items, else the items joined with ",".
std::string listStatus(const platform::Dynamic::List& list);

// A stable merge sort in place by `compare` (negative: a before b). It ends and stays in bounds even when the
// comparison is no strict weak order (a NaN that equals everything).
using ItemCompare = std::function<int(const platform::Dynamic& a, const platform::Dynamic& b)>;
void sortItems(platform::Dynamic::List& list, const ItemCompare& compare);
// Two items swap on a draw of 0.5 or more; longer lists swap each place i (from the last down to 1) with a
// place drawn below i, so every item leaves its place.
void shuffleItems(platform::Dynamic::List& list);

// The items of a default sort's comparison: a number truncated, a text's leading integer, else 0.
std::int32_t wholeValue(const platform::Dynamic& item);

}  // namespace logic::data
