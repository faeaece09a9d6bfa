#pragma once
// Named values under a tag "name:Type", shared by the Object Value block (one value per entity) and the Global
// block (one value for the whole run): the parse of the tag, the value that "set" and "+" make of a signal,
// and the signal that sends a value on.
#include <cstdint>
#include <string>

#include "logic/Signal.hpp"
#include "platform/dynamic/Dynamic.hpp"

namespace logic {

class Node;

namespace tagged {

// Port data types a tag can stand for.
constexpr std::int32_t TEXT = 1;
constexpr std::int32_t NUMBER = 2;
constexpr std::int32_t NUMBER_LIST = 3;
constexpr std::int32_t TEXT_LIST = 4;

struct Tuple {
  std::string name;
  std::int32_t type = NUMBER;
};

// The name before the first ":" and the type the word after it stands for; Number, with the warning traced,
// when the word is missing (or, with `warnOnOtherWord`, any other word). Parts after the second are ignored.
Tuple parseTuple(const std::string& tag, const char* warning, bool warnOnOtherWord);

// A restored record without a "tag" gets the empty one, so the block's tag is restored (and set) either way.
const platform::Dynamic& withTag(const platform::Dynamic& record);

// A list's items in their standard text form, joined with ",".
std::string joined(const platform::Dynamic& list);
// The signal's text, else its number in the standard text form, else "null".
std::string textOf(const SignalNum& num, const SignalStr& str);

inline bool isList(std::int32_t type) { return type == NUMBER_LIST || type == TEXT_LIST; }

// The value "set" stores: the number (missing and NaN as 0), the text (else the number written as text, else
// "null"), or the signal's list itself, not a copy.
platform::Dynamic setValue(std::int32_t type, const SignalNum& num, const SignalStr& str, const SignalList& list);
// The value "+" makes of the held one: a sum, a joined text, or the held list (a new one when there is none)
// with the number or text appended in place.
platform::Dynamic added(std::int32_t type, const platform::Dynamic& value, const SignalNum& num,
                        const SignalStr& str);
// Sends a value on output 0 as the type's one part: a number (0 for none), a text (empty for none) or a list
// (a new empty one for none).
void send(Node& node, const EntityPtr& entity, std::int32_t type, const platform::Dynamic& value);

// The block's status line in live play, after a signal on input `index` (0 "set", 1 "get", 2 "+"):
// reads show only for the watched entity, as do a Number's sums.
void showStatus(Node& node, const EntityPtr& entity, std::int32_t index, std::int32_t type,
                const platform::Dynamic& value);

}  // namespace tagged
}  // namespace logic
