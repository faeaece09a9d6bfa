// The value rules of the interpreter: conversions, the whole-number rule, arithmetic, equality and ordering.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "base/zscript/InterpCore.hpp"
#include "platform/dynamic/Meter.hpp"
#include "platform/system/Num.hpp"

namespace zscript::values {

namespace num = platform::system::num;
using Kind = Dynamic::Kind;

namespace {

// The decimal integer a text starts with: white space, a sign, digits; wraps at 32 bits; 0 without digits.
std::int32_t leadingInt(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool negative = false;
  // Either sign is consumed, but only one: "-+5" stops at the plus and gives 0.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::int32_t v = 0;
  // Each step wraps instead of overflowing: for "4294967297", 429496729 times 10 wraps to -6, and
  // adding 7 gives 1.
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = num::add(num::mul(v, 10), s[i] - '0');
  return negative ? num::neg(v) : v;
}

// Which comparison class a value is in.
enum class Class { Null, Integer, Float, Text, Object };

// Bool shares the Integer class with Int, so true compares equal to 1. Any kind not named here
// falls into Object.
Class classOf(const Dynamic& v) {
  switch (v.kind()) {
    case Kind::Null: return Class::Null;
    case Kind::Bool:
    case Kind::Int: return Class::Integer;
    case Kind::Float: return Class::Float;
    case Kind::Text: return Class::Text;
    default: return Class::Object;
  }
}

bool isNumeric(Class c) { return c == Class::Integer || c == Class::Float; }

// -1, 0 or 1 for texts compared byte by byte, bytes unsigned.
int compareTexts(const std::string& a, const std::string& b) {
  // When one text is a prefix of the other, the shorter one orders first.
  int c = a.compare(b);  // char_traits<char>::compare orders as unsigned bytes
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

// Null and objects take the default and count as 0. Text that parses to NaN also becomes 0, so
// only a Float can bring NaN into arithmetic.
double numberOf(const Dynamic& v) {
  switch (v.kind()) {
    case Kind::Int: return v.asInt();
    case Kind::Float: return v.asFloat();
    case Kind::Bool: return v.asBool() ? 1 : 0;
    case Kind::Text: {
      double d = num::parseFloat(*v.textPtr());
      return std::isnan(d) ? 0 : d;
    }
    default: return 0;
  }
}

std::int32_t intOf(const Dynamic& v) {
  switch (v.kind()) {
    case Kind::Int: return v.asInt();
    case Kind::Bool: return v.asBool() ? 1 : 0;
    case Kind::Float: {
      double d = v.asFloat();
      // The bounds are exclusive because the cast drops the fraction: -2147483648.5 still fits, as
      // -2147483648. NaN fails both tests, so it ends up at the minimum along with everything out
      // of range.
      if (d > -2147483649.0 && d < 2147483648.0) return static_cast<std::int32_t>(d);
      return std::numeric_limits<std::int32_t>::min();
    }
    // Text goes through leadingInt, not numberOf, so "1e3" gives 1: reading stops at the first
    // character that is not a digit.
    case Kind::Text: return leadingInt(*v.textPtr());
    default: return 0;
  }
}

std::string textOf(const Dynamic& v) {
  switch (v.kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return v.asBool() ? "true" : "false";
    case Kind::Int: return std::to_string(v.asInt());
    case Kind::Float: return num::numberToString(v.asFloat());
    case Kind::Text: return *v.textPtr();
    default: return v.toScriptText();
  }
}

std::string concat(std::string a, const std::string& b) {
  // The min keeps the unsigned subtraction from wrapping when a is already over the limit; the
  // room left is then 0 and any non-empty b throws.
  if (b.size() > Dynamic::kMaxLength - std::min(a.size(), Dynamic::kMaxLength))
    throw platform::dynamic::ValueError("Text too long");
  // A new text copies both sides: the copy is work and the text is memory the run made, so a loop copying a
  // growing text stops at the budget instead of running for minutes.
  platform::dynamic::chargeText(a.size() + b.size());
  platform::dynamic::chargeBytes(a.size() + b.size());
  a += b;
  return a;
}

// Grows the text held by a where it stands. When a gives no mutable text, the result of add
// replaces it.
void appendInPlace(Dynamic& a, const Dynamic& b) {
  std::string* text = a.textMut();
  if (!text) {
    a = add(a, b);
    return;
  }
  auto append = [text](const std::string& more) {
    if (more.size() > Dynamic::kMaxLength - std::min(text->size(), Dynamic::kMaxLength))
      throw platform::dynamic::ValueError("Text too long");
    // Only the added bytes are charged, unlike concat, which pays for both sides. The length check
    // and the charges come before the append, so a throw leaves the text unchanged.
    platform::dynamic::chargeText(more.size());
    platform::dynamic::chargeBytes(more.size());
    text->append(more);
  };
  if (const std::string* more = b.textPtr())
    append(*more);
  else
    append(textOf(b));
}

Dynamic add(const Dynamic& a, const Dynamic& b) {
  if (a.isNumber() && b.isNumber()) {
    // A double holds the sum of two 32-bit integers exactly, so 2147483647 + 1 reaches fromDouble
    // as 2147483648 without integer overflow.
    if (a.isInt() && b.isInt())
      return fromDouble(static_cast<double>(a.asInt()) + static_cast<double>(b.asInt()));
    return fromDouble(numberOf(a) + numberOf(b));
  }
  // Null joins as the word "null" even beside a number: null + 1 gives "null1". In mul it counts
  // as 0 instead.
  if (a.isNull()) return concat("null", textOf(b));
  if (b.isNull()) return concat(textOf(a), "null");
  if (const std::string* left = a.textPtr())
    if (const std::string* right = b.textPtr()) return concat(*left, *right);
  return concat(textOf(a), textOf(b));
}

Dynamic mul(const Dynamic& a, const Dynamic& b) {
  const std::int32_t* i = a.intPtr();
  const std::int32_t* j = b.intPtr();
  // Two integers multiply with 32-bit wrapping before fromDouble sees the product, so 65536 *
  // 65536 gives 0; other pairs multiply as doubles.
  return i && j ? fromDouble(num::mul(*i, *j)) : fromDouble(numberOf(a) * numberOf(b));
}

bool equals(const Dynamic& a, const Dynamic& b) {
  Class ca = classOf(a);
  Class cb = classOf(b);
  // Null equals only null, never 0 or an empty text. Settling it here lets the later tests assume
  // two non-null values.
  if (ca == Class::Null || cb == Class::Null) return ca == cb;
  if (ca == Class::Integer && cb == Class::Integer) return intOf(a) == intOf(b);
  if (isNumeric(ca) && isNumeric(cb)) return numberOf(a) == numberOf(b);
  if (ca == Class::Text && cb == Class::Text) return *a.textPtr() == *b.textPtr();
  // Text against a number or Bool is false without any conversion, so "1" does not equal 1. An
  // object is compared through its toText form.
  if (ca == Class::Text) return cb == Class::Object && *a.textPtr() == b.toText();
  if (cb == Class::Text) return ca == Class::Object && a.toText() == *b.textPtr();
  if (isNumeric(ca)) return numberOf(a) == 0;  // the other is an object, whose number value is 0
  if (isNumeric(cb)) return numberOf(b) == 0;
  return a == b;
}

bool less(const Dynamic& a, const Dynamic& b, bool orEqual) {
  Class ca = classOf(a);
  Class cb = classOf(b);
  // Null is unordered against everything else: both null < 5 and 5 < null are false, and only null
  // <= null holds.
  if (ca == Class::Null || cb == Class::Null) return orEqual && ca == cb;
  if (ca == Class::Integer && cb == Class::Integer) {
    std::int32_t x = intOf(a);
    std::int32_t y = intOf(b);
    return orEqual ? x <= y : x < y;
  }
  // NaN makes both forms false, so a caller cannot get a < b by negating b <= a.
  auto numbers = [orEqual](double x, double y) { return orEqual ? x <= y : x < y; };
  auto texts = [orEqual](const std::string& x, const std::string& y) {
    int c = compareTexts(x, y);
    return orEqual ? c <= 0 : c < 0;
  };
  if (isNumeric(ca) && isNumeric(cb)) return numbers(numberOf(a), numberOf(b));
  if (ca == Class::Text && cb == Class::Text) return texts(*a.textPtr(), *b.textPtr());
  // Text and numbers have no order, so the answer is false whichever side the text is on.
  if (ca == Class::Text) return cb == Class::Object && texts(*a.textPtr(), b.toText());
  if (cb == Class::Text) return ca == Class::Object && texts(a.toText(), *b.textPtr());
  // The other side is an object here and counts as 0, as in equals. The operands keep their order,
  // so -1 is less than an object.
  if (isNumeric(ca)) return numbers(numberOf(a), 0);
  if (isNumeric(cb)) return numbers(0, numberOf(b));
  // Two objects: the same object is equal to itself; others order by their text forms.
  if (a == b) return orEqual;
  // Two different objects with the same text satisfy <= in both directions.
  return texts(a.toText(), b.toText());
}

}  // namespace zscript::values
