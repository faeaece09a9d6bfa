// Members by name: what a script reads and writes on texts, lists, maps, objects and host objects, and the
// iterators the values hand out. Texts are indexed by code point.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/dynamic/Dynamic.hpp"
#include "platform/dynamic/Meter.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Utf8.hpp"

namespace platform::dynamic {

namespace {
// A method's arguments in place: the caller's own array, so a call builds no vector.
struct Args {
  // Borrowed, not owned: the array must outlive the call, and a method that wants to keep an
  // argument has to copy the value.
  const Dynamic* data = nullptr;
  std::size_t count = 0;
};
using Method = Dynamic (*)(const Dynamic& self, Args args);
using platform::system::Utf8;
namespace num = platform::system::num;

// A row's position in its table is also the number that memberNumber hands out and callMember
// takes, so reordering a table changes the meaning of numbers already held.
struct MethodEntry {
  std::string_view name;
  Method method;
};

// A host function receives null for a missing argument.
const Dynamic& arg(Args args, std::size_t i) {
  // One shared null that lives as long as the program, so the returned reference stays valid when
  // the argument is missing.
  static const Dynamic none;
  return i < args.count ? args.data[i] : none;
}

// The receiver travels as the closure's captured value, not inside the lambda, and comes back as
// the method's first parameter. The lambda itself holds only the function pointer, and the
// argument vector is lent to the method for the length of the call.
Dynamic bindMethod(Method method, Dynamic self) {
  return Dynamic::closure(
      [method](const Dynamic& captured, const std::vector<Dynamic>& args) {
        return method(captured, Args{args.data(), args.size()});
      },
      std::move(self));
}

// A linear search with exact comparison; the first match wins, so a duplicate name further down a
// table would never be reached.
Method findMethod(const MethodEntry* begin, const MethodEntry* end, std::string_view name) {
  for (const MethodEntry* m = begin; m != end; ++m)
    if (m->name == name) return m->method;
  return nullptr;
}

void ensureRoom(std::size_t have, std::size_t adding) {
  // The first test keeps the subtraction in the second from wrapping below zero; adding the two
  // sizes instead could overflow.
  if (adding > Dynamic::kMaxLength || have > Dynamic::kMaxLength - adding) throw ValueError("List too long");
}

// What a copy of the value makes: its slot, and a text's bytes (texts are copied; lists and objects shared).
std::size_t madeBytes(const Dynamic& v) {
  const std::string* t = v.textPtr();
  return sizeof(Dynamic) + (t ? t->size() : 0);
}
std::size_t madeBytes(const Dynamic* begin, const Dynamic* end) {
  std::size_t total = 0;
  for (const Dynamic* v = begin; v != end; ++v) total += madeBytes(*v);
  return total;
}
// The range is half open, and from <= to <= the list's size must already hold, because nothing is
// checked here.
std::size_t madeBytes(const DynamicList& list, std::size_t from, std::size_t to) {
  return madeBytes(list.data() + from, list.data() + to);
}
// A text made: the bytes it holds, and the work of writing them.
void madeText(std::size_t bytes) {
  chargeText(bytes);
  chargeBytes(bytes);
}

// Calls a script's function argument as a script call would: null cannot be called, any other value that is
// no function gives 0. Each call is a unit of work, whatever the function does.
Dynamic callArg(const Dynamic& fn, const Dynamic* args, std::size_t count) {
  chargeWork(1);
  if (fn.isNull()) throw ValueError("Null Object Reference");
  // This is why a sort with a comparator that is no function keeps its order, and a filter with
  // such an argument depends only on whether 0 counts as true.
  if (!fn.isFunction()) return Dynamic(0);
  return fn.call(args, count);
}

// ---------------------------------------------------------------------------------------------------------------
// Iterators: an object with hasNext and next bound to a small state list, so the collector sees what they hold.

Dynamic makeIterator(Dynamic state, Method hasNext, Method next) {
  // Both closures are bound to the same state list, so the position that next stores is the one
  // hasNext reads.
  auto object = makeRef<DynamicObject>();
  object->set("hasNext", bindMethod(hasNext, state));
  object->set("next", bindMethod(next, state));
  return Dynamic(std::move(object));
}

// state: [list, position]
Dynamic listHasNext(const Dynamic& state, Args) {
  // The length is read afresh each time, so items appended during the iteration are visited too,
  // and a list that shrinks ends it early.
  return state.at(1).asInt() >= 0 && static_cast<std::size_t>(state.at(1).asInt()) < state.at(0).length();
}
Dynamic listNext(const Dynamic& state, Args) {
  std::int32_t at = state.at(1).asInt();
  // An exhausted iterator gives null and leaves its position alone, so it can be asked again
  // without moving further.
  if (at < 0 || static_cast<std::size_t>(at) >= state.at(0).length()) return Dynamic();
  state.setAt(1, num::add(at, 1));
  return state.at(0).at(static_cast<std::size_t>(at));
}

// state: [current, end]
Dynamic intervalHasNext(const Dynamic& state, Args) { return state.at(0).asInt() < state.at(1).asInt(); }
// The end is not tested here: a caller that skips hasNext keeps getting numbers beyond the
// interval.
Dynamic intervalNext(const Dynamic& state, Args) {
  std::int32_t at = state.at(0).asInt();
  state.setAt(0, num::add(at, 1));
  return at;
}

// ---------------------------------------------------------------------------------------------------------------
// Texts

bool isAscii(std::string_view s) {
  // The bytes must be read as unsigned: where char is signed, bytes from 0x80 up would be negative
  // and pass for ASCII.
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// In pure ASCII one byte is one code point, so the byte count is the answer and no decoding is
// needed.
std::size_t textLength(std::string_view s) { return isAscii(s) ? s.size() : Utf8::length(s); }

// Byte offset of a code-point index (the text's size when past its end).
std::size_t byteOffset(std::string_view s, std::size_t index) {
  if (isAscii(s)) return std::min(index, s.size());
  std::size_t pos = 0;
  // Each decode moves pos past one code point. For "éa", whose first letter takes two bytes, index
  // 1 gives offset 2 and index 5 stops at the size, 3.
  for (std::size_t i = 0; i < index && pos < s.size(); ++i) Utf8::decode(s, pos);
  return pos;
}

// Code-point index of a byte offset.
std::size_t codePointIndex(std::string_view s, std::size_t offset) {
  // The inverse of byteOffset: offset 2 in "éa" gives index 1. It turns byte positions found by
  // the string searches back into what scripts count in.
  if (isAscii(s)) return offset;
  std::size_t pos = 0, index = 0;
  while (pos < offset && pos < s.size()) {
    Utf8::decode(s, pos);
    ++index;
  }
  return index;
}

// The value must be a text, since the pointer is not tested. The dispatch below ensures it by
// choosing the method table from the value's own kind.
const std::string& text(const Dynamic& self) { return *self.textPtr(); }

// Caps the size before narrowing, so a huge length cannot turn into a negative index.
std::int32_t asIndex(std::size_t n) { return static_cast<std::int32_t>(std::min<std::size_t>(n, INT32_MAX)); }

// An optional integer argument: none when null.
std::optional<std::int32_t> optInt(const Dynamic& v) {
  // Keeps a missing argument apart from a real 0, which toInt alone could not do for the callers
  // that have a default.
  if (v.isNull()) return std::nullopt;
  return v.toInt();
}

// Reaching a code point reads the text up to it.
void chargeReach(const std::string& s, std::int32_t index) {
  // A UTF-8 code point takes at most four bytes, so index 2 charges for up to 12, never more than
  // the text has. The index must not be negative, as the cast would make it enormous; both callers
  // return before that.
  chargeText(std::min(s.size(), static_cast<std::size_t>(index) * 4 + 4));
}

Dynamic textCharAt(const Dynamic& self, Args args) {
  std::int32_t i = arg(args, 0).toInt();
  if (i < 0) return "";
  chargeReach(text(self), i);
  return Utf8::sub(text(self), static_cast<std::size_t>(i), 1);
}

Dynamic textCharCodeAt(const Dynamic& self, Args args) {
  std::int32_t i = arg(args, 0).toInt();
  if (i < 0) return Dynamic();
  chargeReach(text(self), i);
  auto code = Utf8::charCodeAt(text(self), static_cast<std::size_t>(i));
  // No code at that index gives null rather than a number, so a script can tell it from a real
  // character code.
  return code ? Dynamic(static_cast<std::int32_t>(*code)) : Dynamic();
}

Dynamic textIndexOf(const Dynamic& self, Args args) {
  const std::string& s = text(self);
  std::string needle = arg(args, 0).toScriptText();
  chargeText(s.size() + needle.size());
  // A missing or negative start means the beginning of the text.
  std::int32_t start = std::max(0, optInt(arg(args, 1)).value_or(0));
  std::size_t length = textLength(s);
  // Past the end, only an empty needle is found, and at the end itself: searching "abc" for ""
  // from 9 gives 3, for "c" gives -1.
  if (static_cast<std::size_t>(start) > length) return needle.empty() ? asIndex(length) : -1;
  // The search runs on bytes, so the start is converted to a byte offset here and the hit back to
  // a code-point index below.
  std::size_t found = s.find(needle, byteOffset(s, static_cast<std::size_t>(start)));
  if (found == std::string::npos) return -1;
  return static_cast<std::int32_t>(codePointIndex(s, found));
}

Dynamic textLastIndexOf(const Dynamic& self, Args args) {
  const std::string& s = text(self);
  std::string needle = arg(args, 0).toScriptText();
  chargeText(s.size() + needle.size());
  std::size_t length = textLength(s);
  // The start is the last index at which a match may begin, not where it must end: "ab" in "ababa"
  // from 2 is found at 2. Without the argument the whole text is searched; a negative one allows a
  // match at 0 only.
  std::int32_t start = optInt(arg(args, 1)).value_or(asIndex(length));
  if (start < 0) start = 0;
  std::size_t found = s.rfind(needle, byteOffset(s, static_cast<std::size_t>(start)));
  if (found == std::string::npos) return -1;
  return static_cast<std::int32_t>(codePointIndex(s, found));
}

Dynamic textSplit(const Dynamic& self, Args args) {
  const std::string& s = text(self);
  std::string delimiter = arg(args, 0).toScriptText();
  chargeText(s.size());
  auto out = makeRef<DynamicList>();
  // Each piece: an item made, and its bytes.
  auto piece = [&](std::size_t from, std::size_t count) {
    ensureRoom(out->size(), 1);
    chargeWork(1);
    // The last piece passes npos as its count, so the charge is cut down to the bytes that remain;
    // from never exceeds the text's size.
    chargeBytes(sizeof(Dynamic) + std::min(count, s.size() - from));
    out->emplace_back(s.substr(from, count));
  };
  // An empty delimiter cuts between code points, and is handled apart because a search for it
  // would match without ever advancing. An empty text then gives an empty list, whereas with a
  // real delimiter it gives one empty piece.
  if (delimiter.empty()) {
    std::size_t pos = 0;
    while (pos < s.size()) {
      std::size_t from = pos;
      Utf8::decode(s, pos);
      piece(from, pos - from);
    }
    return Dynamic(std::move(out));
  }
  std::size_t from = 0;
  for (;;) {
    std::size_t found = s.find(delimiter, from);
    // What follows the last delimiter is a piece even when empty: "a,b," split at "," gives "a",
    // "b" and "".
    if (found == std::string::npos) {
      piece(from, std::string::npos);
      break;
    }
    piece(from, found - from);
    from = found + delimiter.size();
  }
  return Dynamic(std::move(out));
}

// The piece a substring method cuts: the text read, the piece made.
Dynamic madePiece(std::string made) {
  chargeBytes(made.size());
  return made;
}

Dynamic textSubstr(const Dynamic& self, Args args) {
  const std::string& s = text(self);
  chargeText(s.size());
  // Positions are worked out in 64 bits, so adding a negative argument to the length cannot
  // overflow.
  std::int64_t length = static_cast<std::int64_t>(textLength(s));
  std::int64_t pos = arg(args, 0).toInt();
  // A negative position counts from the end and stops at the start: for "hello", -2 becomes 3 and
  // -9 becomes 0.
  if (pos < 0) pos = std::max<std::int64_t>(0, length + pos);
  if (pos >= length) return "";
  // A missing length takes the rest of the text, while a negative one gives an empty text.
  auto len = optInt(arg(args, 1));
  if (len && *len < 0) return "";
  return madePiece(Utf8::sub(s, static_cast<std::size_t>(pos),
                             len ? std::optional<std::size_t>(static_cast<std::size_t>(*len)) : std::nullopt));
}

Dynamic textSubstring(const Dynamic& self, Args args) {
  const std::string& s = text(self);
  chargeText(s.size());
  std::int64_t length = static_cast<std::int64_t>(textLength(s));
  std::int64_t start = std::clamp<std::int64_t>(arg(args, 0).toInt(), 0, length);
  std::int64_t end = std::clamp<std::int64_t>(optInt(arg(args, 1)).value_or(asIndex(textLength(s))), 0, length);
  // Bounds in the wrong order are exchanged after clamping: substring(4, 1) of "hello" cuts from 1
  // to 4 and gives "ell". Negative bounds become 0 here; they do not count from the end as in
  // textSubstr.
  if (start > end) std::swap(start, end);
  return madePiece(Utf8::sub(s, static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

Dynamic textToLowerCase(const Dynamic& self, Args) {
  madeText(text(self).size());
  return Utf8::toLowerAscii(text(self));
}
Dynamic textToUpperCase(const Dynamic& self, Args) {
  madeText(text(self).size());
  return Utf8::toUpperAscii(text(self));
}
Dynamic textToString(const Dynamic& self, Args) {
  madeText(text(self).size());
  return self;
}

constexpr MethodEntry kTextMethods[] = {
    {"charAt", textCharAt},       {"charCodeAt", textCharCodeAt},   {"indexOf", textIndexOf},
    {"lastIndexOf", textLastIndexOf}, {"split", textSplit},         {"substr", textSubstr},
    {"substring", textSubstring}, {"toLowerCase", textToLowerCase}, {"toUpperCase", textToUpperCase},
    {"toString", textToString},
};

// ---------------------------------------------------------------------------------------------------------------
// Lists

DynamicList& items(const Dynamic& self) { return *self.listPtr(); }

// A position argument: negative counts from the end, then clamped to 0..length.
std::size_t position(const Dynamic& v, std::size_t length, std::int64_t fallback) {
  // With length 5, -2 becomes 3, -9 becomes 0 and 9 becomes 5. The result may equal the length, so
  // it is fit for inserting or as a range end, but not for reading an item unchecked.
  std::int64_t at = v.isNull() ? fallback : v.toInt();
  if (at < 0) at += static_cast<std::int64_t>(length);
  return static_cast<std::size_t>(std::clamp<std::int64_t>(at, 0, static_cast<std::int64_t>(length)));
}

Dynamic listConcat(const Dynamic& self, Args args) {
  const Dynamic& other = arg(args, 0);
  if (other.isNull()) throw ValueError("Null Object Reference");
  auto more = other.asList();
  if (!more) throw ValueError("concat needs a list, not " + std::string(Dynamic::kindName(other.kind())));
  // Both limits and charges come before the copy, so a refused concat allocates nothing and leaves
  // both lists as they were.
  ensureRoom(items(self).size(), more->size());
  chargeWork(items(self).size() + more->size());
  chargeBytes(madeBytes(items(self), 0, items(self).size()) + madeBytes(*more, 0, more->size()));
  auto out = makeRef<DynamicList>(items(self));
  out->insert(out->end(), more->begin(), more->end());
  return Dynamic(std::move(out));
}

Dynamic listInsert(const Dynamic& self, Args args) {
  auto& list = items(self);
  ensureRoom(list.size(), 1);
  std::size_t at = position(arg(args, 0), list.size(), 0);
  // Only the items from the insertion point on have to move, so appending costs no work here.
  chargeWork(list.size() - at);
  chargeBytes(madeBytes(arg(args, 1)));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), arg(args, 1));
  return Dynamic();
}

Dynamic listCopy(const Dynamic& self, Args) {
  const auto& list = items(self);
  chargeWork(list.size());
  chargeBytes(madeBytes(list, 0, list.size()));
  return Dynamic(makeRef<DynamicList>(list));
}

Dynamic listIterator(const Dynamic& self, Args) { return Dynamic::iterator(self); }

Dynamic listJoin(const Dynamic& self, Args args) {
  std::string separator = arg(args, 0).toScriptText();
  std::string out;
  const auto& list = items(self);
  chargeWork(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += separator;
    out += list[i].toScriptText();
    // Tested after every item, so the text stops growing soon after the limit instead of being
    // built whole first.
    if (out.size() > Dynamic::kMaxLength) throw ValueError("Text too long");
  }
  madeText(out.size());
  return out;
}

Dynamic listPop(const Dynamic& self, Args) {
  auto& list = items(self);
  if (list.empty()) return Dynamic();
  Dynamic last = std::move(list.back());
  list.pop_back();
  return last;
}

Dynamic listPush(const Dynamic& self, Args args) {
  auto& list = items(self);
  ensureRoom(list.size(), 1);
  chargeBytes(madeBytes(arg(args, 0)));
  list.push_back(arg(args, 0));
  return static_cast<std::int32_t>(list.size());
}

std::int32_t indexIn(const DynamicList& list, const Dynamic& value, std::size_t from) {
  for (std::size_t i = from; i < list.size(); ++i)
    if (list[i] == value) return static_cast<std::int32_t>(i);
  return -1;
}

Dynamic listRemove(const Dynamic& self, Args args) {
  auto& list = items(self);
  chargeWork(list.size());  // searched up to it, moved after it
  std::int32_t at = indexIn(list, arg(args, 0), 0);
  if (at < 0) return false;
  // Held until the function returns: if this was the last reference, the item ends after the
  // erase, when the list is whole again, and not while the items are being shifted.
  Dynamic removed = std::move(list[static_cast<std::size_t>(at)]);
  list.erase(list.begin() + at);
  return true;
}

Dynamic listRemoveAt(const Dynamic& self, Args args) {
  auto& list = items(self);
  std::int32_t at = arg(args, 0).toInt();
  // Unlike insert, slice and splice, a negative index is not counted from the end; it removes
  // nothing and gives null, as does one past the end.
  if (at < 0 || static_cast<std::size_t>(at) >= list.size()) return Dynamic();
  chargeWork(list.size() - static_cast<std::size_t>(at));
  Dynamic removed = std::move(list[static_cast<std::size_t>(at)]);
  list.erase(list.begin() + at);
  return removed;
}

Dynamic listIndexOf(const Dynamic& self, Args args) {
  const auto& list = items(self);
  const std::size_t from = position(arg(args, 1), list.size(), 0);
  chargeWork(list.size() - from);
  return indexIn(list, arg(args, 0), from);
}

Dynamic listLastIndexOf(const Dynamic& self, Args args) {
  const auto& list = items(self);
  if (list.empty()) return -1;
  // No start means the last item. With three items, -1 becomes 2, while -5 becomes -2: that
  // charges nothing, skips the loop and gives -1.
  std::int64_t from = arg(args, 1).isNull() ? static_cast<std::int64_t>(list.size()) - 1 : arg(args, 1).toInt();
  if (from < 0) from += static_cast<std::int64_t>(list.size());
  from = std::min<std::int64_t>(from, static_cast<std::int64_t>(list.size()) - 1);
  chargeWork(static_cast<std::size_t>(std::max<std::int64_t>(from + 1, 0)));
  for (std::int64_t i = from; i >= 0; --i)
    if (list[static_cast<std::size_t>(i)] == arg(args, 0)) return static_cast<std::int32_t>(i);
  return -1;
}

Dynamic listReverse(const Dynamic& self, Args) {
  chargeWork(items(self).size());
  std::reverse(items(self).begin(), items(self).end());
  return Dynamic();
}

Dynamic listShift(const Dynamic& self, Args) {
  auto& list = items(self);
  if (list.empty()) return Dynamic();
  chargeWork(list.size());
  Dynamic first = std::move(list.front());
  list.erase(list.begin());
  return first;
}

Dynamic listSplice(const Dynamic& self, Args args) {
  auto& list = items(self);
  std::size_t at = position(arg(args, 0), list.size(), 0);
  std::int32_t count = arg(args, 1).toInt();
  auto removed = makeRef<DynamicList>();
  if (count <= 0) return Dynamic(std::move(removed));
  // The count is cut to what is left before it is added: in a list of five, position 3 with count
  // 10 gives end 5.
  std::size_t end = at + std::min<std::size_t>(static_cast<std::size_t>(count), list.size() - at);
  chargeWork(list.size() - at);
  // Only slots are charged, without the bytes of texts, because the items are moved into the new
  // list and not copied.
  chargeBytes((end - at) * sizeof(Dynamic));
  // Moving leaves emptied slots behind in the list; the erase below must follow to close the gap.
  removed->assign(std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(at)),
                  std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(end)));
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(at), list.begin() + static_cast<std::ptrdiff_t>(end));
  return Dynamic(std::move(removed));
}

Dynamic listSlice(const Dynamic& self, Args args) {
  const auto& list = items(self);
  std::size_t from = position(arg(args, 0), list.size(), 0);
  // A missing end means the list's length. For five items, slice(1, -1) takes positions 1 to 3;
  // when the range is empty or reversed the result is a new empty list.
  std::size_t to = position(arg(args, 1), list.size(), static_cast<std::int64_t>(list.size()));
  auto out = makeRef<DynamicList>();
  if (from < to) {
    chargeWork(to - from);
    chargeBytes(madeBytes(list, from, to));
  }
  if (from < to)
    out->assign(list.begin() + static_cast<std::ptrdiff_t>(from), list.begin() + static_cast<std::ptrdiff_t>(to));
  return Dynamic(std::move(out));
}

// A merge sort of a copy: a comparator that is inconsistent, throws or changes the list cannot make it read
// out of bounds; the sorted copy replaces the items at the end.
Dynamic listSort(const Dynamic& self, Args args) {
  const Dynamic& compare = arg(args, 0);
  {
    // All of it up front, so a sort too large for the budget stops before it starts.
    const auto& list = items(self);
    const std::size_t n = list.size();
    // The bit width bounds the number of merge passes: 1000 items have width 10, so 10000 units
    // are charged. Each comparison adds its own unit through callArg.
    chargeWork(n * static_cast<std::size_t>(std::bit_width(n)));
    chargeBytes(madeBytes(list, 0, n) + n * sizeof(Dynamic));
  }
  std::vector<Dynamic> work(items(self).begin(), items(self).end());
  std::vector<Dynamic> merged(work.size());
  Dynamic pair[2];
  const std::size_t n = work.size();
  // Works bottom up: each pass merges neighbouring sorted runs of width items into runs twice as
  // long, until one run covers everything. Lists of fewer than two items never call the
  // comparator.
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      // The caps handle an incomplete tail. With five items and width 2, the run at 4 gets mid and
      // hi both 5, so it has no partner and is only moved across.
      std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      std::size_t a = lo, b = mid, out = lo;
      while (a < mid && b < hi) {
        // The comparator gets copies, so both items are still in the working array when its answer
        // decides which one to move.
        pair[0] = work[a];
        pair[1] = work[b];
        // Taking the left item on a tie keeps equal items in their earlier order, so the sort is
        // stable; a strict comparison would lose that.
        bool takeLeft = callArg(compare, pair, 2).toInt() <= 0;
        merged[out++] = std::move(takeLeft ? work[a++] : work[b++]);
      }
      while (a < mid) merged[out++] = std::move(work[a++]);
      while (b < hi) merged[out++] = std::move(work[b++]);
    }
    // The merged runs become the input of the next pass, so after the last one the result is in
    // work.
    work.swap(merged);
  }
  auto& list = items(self);
  // Replaces whatever the comparator did to the list meanwhile. If it throws, this is never
  // reached and the list keeps the items it has.
  list.assign(std::make_move_iterator(work.begin()), std::make_move_iterator(work.end()));
  return Dynamic();
}

Dynamic listToString(const Dynamic& self, Args) {
  std::string out = self.toScriptText();
  madeText(out.size());
  return out;
}

Dynamic listUnshift(const Dynamic& self, Args args) {
  auto& list = items(self);
  ensureRoom(list.size(), 1);
  chargeWork(list.size());
  chargeBytes(madeBytes(arg(args, 0)));
  list.insert(list.begin(), arg(args, 0));
  return Dynamic();
}

// filter and map visit the items there were at the start; the function may change the list meanwhile.
Dynamic listFilter(const Dynamic& self, Args args) {
  auto out = makeRef<DynamicList>();
  const std::size_t n = items(self).size();
  chargeWork(n);
  Dynamic one[1];
  // The second bound stops the loop when the function has shortened the list; items it appends lie
  // beyond n and are not visited.
  for (std::size_t i = 0; i < n && i < items(self).size(); ++i) {
    // A copy, not a reference: the function may grow or empty the list, which would leave a
    // reference into it dangling.
    one[0] = items(self)[i];
    if (callArg(arg(args, 0), one, 1).isTrue()) {
      chargeBytes(madeBytes(one[0]));
      out->push_back(std::move(one[0]));
    }
  }
  return Dynamic(std::move(out));
}

Dynamic listMap(const Dynamic& self, Args args) {
  auto out = makeRef<DynamicList>();
  const std::size_t n = items(self).size();
  chargeWork(n);
  Dynamic one[1];
  for (std::size_t i = 0; i < n && i < items(self).size(); ++i) {
    one[0] = items(self)[i];
    // As in listFilter, the item is passed as a copy. The result is charged only once the function
    // has returned, since its size is unknown before.
    Dynamic made = callArg(arg(args, 0), one, 1);
    chargeBytes(madeBytes(made));
    out->push_back(std::move(made));
  }
  return Dynamic(std::move(out));
}

constexpr MethodEntry kListMethods[] = {
    {"concat", listConcat},   {"insert", listInsert},   {"copy", listCopy},
    {"iterator", listIterator}, {"join", listJoin},     {"pop", listPop},
    {"push", listPush},       {"remove", listRemove},   {"removeAt", listRemoveAt},
    {"indexOf", listIndexOf}, {"lastIndexOf", listLastIndexOf}, {"reverse", listReverse},
    {"shift", listShift},     {"splice", listSplice},   {"slice", listSlice},
    {"sort", listSort},       {"toString", listToString}, {"unshift", listUnshift},
    {"filter", listFilter},   {"map", listMap},
};

// ---------------------------------------------------------------------------------------------------------------
// Maps

DynamicMap& entries(const Dynamic& self) { return *self.mapPtr(); }

// A missing key gives null, the same as a key set to null; exists tells the two apart.
Dynamic mapGet(const Dynamic& self, Args args) { return entries(self).get(arg(args, 0)); }
Dynamic mapSet(const Dynamic& self, Args args) {
  // Charged before the map is touched, and also when the key is already there and only its value
  // is replaced.
  chargeBytes(madeBytes(arg(args, 0)) + madeBytes(arg(args, 1)));
  entries(self).set(arg(args, 0), arg(args, 1));
  return Dynamic();
}
Dynamic mapExists(const Dynamic& self, Args args) { return entries(self).exists(arg(args, 0)); }
Dynamic mapRemove(const Dynamic& self, Args args) { return entries(self).remove(arg(args, 0)); }
Dynamic mapToString(const Dynamic& self, Args) {
  std::string out = self.toScriptText();
  madeText(out.size());
  return out;
}

// Both iterate what the map held when they were made.
Dynamic snapshot(std::vector<Dynamic> items) {
  // The collected items are charged as copies, then iterated as a list of their own, which later
  // changes to the map do not reach.
  chargeBytes(madeBytes(items.data(), items.data() + items.size()));
  return Dynamic::iterator(Dynamic::list(std::move(items)));
}
Dynamic mapKeys(const Dynamic& self, Args) {
  chargeWork(entries(self).size());
  return snapshot(entries(self).keys());
}
Dynamic mapIterator(const Dynamic& self, Args) {
  chargeWork(entries(self).size());
  // The plain iterator runs over the values; a script that wants the keys has to ask for keys.
  return snapshot(entries(self).values());
}

constexpr MethodEntry kMapMethods[] = {
    {"get", mapGet},   {"set", mapSet},           {"exists", mapExists},     {"remove", mapRemove},
    {"keys", mapKeys}, {"iterator", mapIterator}, {"toString", mapToString},
};

template <std::size_t N>
Dynamic boundMember(const MethodEntry (&table)[N], const Dynamic& self, std::string_view name) {
  Method method = findMethod(table, table + N, name);
  // Each read of a method builds a new closure holding the receiver; an unknown name gives null,
  // not an error.
  return method ? bindMethod(method, self) : Dynamic();
}
}  // namespace

Dynamic Dynamic::interval(std::int32_t from, std::int32_t to) {
  // The end is excluded: interval(2, 5) yields 2, 3 and 4, and one whose start is not below its
  // end yields nothing.
  return makeIterator(list({from, to}), intervalHasNext, intervalNext);
}

Dynamic Dynamic::iterator(Dynamic items) {
  // A value that is no list iterates as an empty one, so looping over null ends at once instead of
  // failing.
  if (!items.isList()) items = list();
  return makeIterator(list({std::move(items), 0}), listHasNext, listNext);
}

// Reads a member as a value, so a method comes back bound to its receiver and can be called later.
// Calling through callMember skips that closure. A map has no "length" here, and kinds without
// members give null.
Dynamic Dynamic::member(std::string_view name) const {
  switch (kind()) {
    case Kind::Object: return field(name);
    case Kind::Text:
      // Counted in code points by scanning the whole text on each read, so a loop over a long text
      // should keep the length.
      if (name == "length") return asIndex(textLength(*textPtr()));
      return boundMember(kTextMethods, *this, name);
    case Kind::List:
      if (name == "length") return asIndex(length());
      return boundMember(kListMethods, *this, name);
    case Kind::Map: return boundMember(kMapMethods, *this, name);
    case Kind::Host: {
      HostObject* host = asHostObject();
      return host ? host->getMember(name) : Dynamic();
    }
    default: return Dynamic();
  }
}

namespace {
// The method table of a value's kind; empty for kinds without built-in methods.
std::span<const MethodEntry> methodsOf(Dynamic::Kind kind) {
  switch (kind) {
    case Dynamic::Kind::Text: return kTextMethods;
    case Dynamic::Kind::List: return kListMethods;
    case Dynamic::Kind::Map: return kMapMethods;
    // With an empty table memberNumber gives -1 and callMember gives false, which is how objects
    // and host objects are left to the caller.
    default: return {};
  }
}
}  // namespace

// False means no built-in method has this name; result is then untouched and the caller must look
// the member up another way.
bool Dynamic::callMember(std::string_view name, const Dynamic* args, std::size_t count, Dynamic& result) const {
  return callMember(memberNumber(name), args, count, result);
}

// The number depends on the value's kind as well as the name, and may be reused only for values of
// that same kind. "length" is not a method, so it gives -1.
int Dynamic::memberNumber(std::string_view name) const {
  std::span<const MethodEntry> table = methodsOf(kind());
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].name == name) return static_cast<int>(i);
  return -1;
}

bool Dynamic::callMember(int number, const Dynamic* args, std::size_t count, Dynamic& result) const {
  std::span<const MethodEntry> table = methodsOf(kind());
  // Catches -1 and numbers beyond the table, but not a number taken from another kind: 0 is charAt
  // on a text, concat on a list and get on a map.
  if (number < 0 || static_cast<std::size_t>(number) >= table.size()) return false;
  // Calls the method in place, with no closure or argument vector. If it throws, result keeps its
  // old value.
  result = table[static_cast<std::size_t>(number)].method(*this, Args{args, count});
  return true;
}

void Dynamic::setMember(std::string_view name, Dynamic value) const {
  switch (kind()) {
    case Kind::Object: setField(name, std::move(value)); return;
    case Kind::List: return;  // a list ignores member writes
    case Kind::Host:
      if (HostObject* host = asHostObject()) {
        host->setMember(name, value);
        return;
      }
      // A host value whose object is absent ends in the same error as kinds that have no writable
      // members, such as texts and maps, whereas reading from it gives null.
      break;
    default: break;
  }
  throw ValueError("Invalid field:" + std::string(name));
}

}  // namespace platform::dynamic
