#pragma once
// Texts and numbers as the text and list blocks read and write them. Texts are UTF-8 held as bytes: lengths
// and positions count bytes. A number becomes text in the standard form (tagged::textOf, "%.15g", "null" for
// none); a text becomes a number by its longest decimal prefix, never as hexadecimal and never wrapped.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "logic/Signal.hpp"
#include "platform/dynamic/Dynamic.hpp"

namespace logic::data {

// The longest decimal number at the start of a text, after blanks, tabs, line feeds and carriage returns:
// an optional sign, digits with an optional point and fraction, an optional exponent (e or E, optional sign,
// digits). The rest is ignored. None when there is no such prefix; a prefix too large for a double gives an
// infinity.
std::optional<double> readDecimal(std::string_view text);
// The blanks a number may stand after: space, tab, line feed, carriage return.
inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A number where a block truncates it to a count or position: truncated toward zero, held within +-2^53 so
// every result is exact. NaN and the infinities have no place to go: they are traced (naming `what`) and read
// as no number, like a missing one.
std::optional<std::int64_t> truncated(const SignalNum& num, std::string_view what);

// A list's items in their standard text form (Dynamic::toText), joined with ",". None, traced as `what`, when
// the result would be longer than a text may be (Dynamic::kMaxLength): items may share one long list, so the
// joined size is not bounded by what the list holds.
std::optional<std::string> joinedText(const platform::Dynamic::List& items, std::string_view what);

// Whether a block may keep a text of `size` bytes (Dynamic::kMaxLength at most); traced as `what` when not.
bool textFits(std::size_t size, std::string_view what);

// A text as a trace line quotes it: cut after a few hundred bytes (ending in "..."), so a long text cannot
// flood the log.
std::string traceable(std::string_view text);

// A saved integer setting (a mode): none for a missing key, else the number as num::toInt takes it; a value
// that is no finite number throws, so the record's restore traces it and leaves the setting as it was.
std::optional<std::int32_t> savedInt(const platform::Dynamic& value);

}  // namespace logic::data
