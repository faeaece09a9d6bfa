#include "platform/dynamic/Json.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"

namespace platform::dynamic {

namespace num = platform::system::num;
using platform::system::Utf8;

namespace {

// Texts are scanned eight bytes at a time for the bytes that end a plain run: a quote, a backslash and, when
// writing, a control character. The scanners test as few bytes one by one as they can: these loops run over
// every byte of a document, and a fuzzing build reports every comparison to the fuzzer.
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;
inline std::uint64_t word(const char* at) {
  std::uint64_t w;
  std::memcpy(&w, at, sizeof w);
  return w;
}
// Nonzero when a byte of w is below `limit` (at most 0x80).
inline std::uint64_t bytesBelow(std::uint64_t w, std::uint8_t limit) { return (w - kOnes * limit) & ~w & kHighs; }
inline std::uint64_t quotesOrBackslashes(std::uint64_t w) {
  return bytesBelow(w ^ (kOnes * '"'), 1) | bytesBelow(w ^ (kOnes * '\\'), 1);
}

template <class F>
constexpr std::array<bool, 256> byteClass(F&& member) {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = member(c);
  return table;
}
constexpr auto kSpace = byteClass([](int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
constexpr auto kDigit = byteClass([](int c) { return c >= '0' && c <= '9'; });
// A hexadecimal digit's value; -1 for other bytes.
constexpr std::array<std::int8_t, 256> kHexValue = [] {
  std::array<std::int8_t, 256> table{};
  for (int c = 0; c < 256; ++c)
    table[c] = static_cast<std::int8_t>((c >= '0' && c <= '9')   ? c - '0'
                                        : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                        : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                                 : -1);
  return table;
}();
inline std::uint8_t byteAt(const char* at) { return static_cast<std::uint8_t>(*at); }

inline std::uint64_t stopsIn(std::uint64_t w, bool controls) {
  return quotesOrBackslashes(w) | (controls ? bytesBelow(w, 0x20) : 0);
}

// The first quote or backslash (or control character, when `controls`) at or after `from`; `end` when there is
// none. The last bytes are read as a word too, padded with plain ones, so that no byte is tested on its own.
template <bool controls>
const char* plainEnd(const char* from, const char* end) {
  if constexpr (std::endian::native != std::endian::little) {
    while (from != end && *from != '"' && *from != '\\' && !(controls && byteAt(from) < 0x20)) ++from;
    return from;
  } else {
    // The lowest byte flagged in a word is the first stop in it: a false flag only ever follows a true one.
    for (; end - from > 8; from += 8)
      if (const std::uint64_t stops = stopsIn(word(from), controls)) return from + std::countr_zero(stops) / 8;
    const std::size_t left = static_cast<std::size_t>(end - from);
    if (left == 0) return end;
    std::uint64_t w = kOnes * 'a';
    std::memcpy(&w, from, left);
    const std::uint64_t stops = stopsIn(w, controls);
    return stops ? from + std::countr_zero(stops) / 8 : end;
  }
}

// The members and items of the objects and lists being read, innermost last. One pair serves every document a
// thread reads, so a small document allocates nothing for them; a read begun inside another uses its own.
struct Stacks {
  std::vector<Dynamic> items;
  std::vector<Dynamic::Field> fields;
  bool taken = false;
  // What a large document leaves is given back rather than kept for the rest of the thread's life.
  static constexpr std::size_t kKept = 4096;
  void clear() {
    items.clear();
    fields.clear();
    if (items.capacity() > kKept) std::vector<Dynamic>().swap(items);
    if (fields.capacity() > kKept) std::vector<Dynamic::Field>().swap(fields);
  }
};

class Parser {
 public:
  // `describe`: a refusal's reason is wanted (words are built for it only then).
  Parser(std::string_view text, bool describe)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), describe_(describe) {}
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  ~Parser() {
    for (std::uint64_t used = textsUsed_; used; used &= used - 1) texts_[std::countr_zero(used)].~Dynamic();
    stacks_.clear();
    stacks_.taken = false;
  }

  std::optional<Dynamic> run(std::string* error) {
    skipSpace();
    Dynamic value;
    bool ok = parseValue(value, 0);
    if (ok) {
      skipSpace();
      if (p_ != end_) ok = fail("unexpected text after the value");
    }
    if (!ok) {
      if (error) *error = error_;
      return std::nullopt;
    }
    return value;
  }

 private:
  bool atEnd() const { return p_ == end_; }
  // The next byte is c (false at the end).
  bool next(char c) const { return p_ != end_ && *p_ == c; }

  // The first refusal's reason is written straight into error_, without a text for each of its pieces.
  bool fail(std::string_view what) {
    if (!describe_ || !error_.empty()) return false;
    error_ = what;
    return placeError();
  }
  bool placeError() {
    error_ += " at position ";
    error_ += std::to_string(p_ - begin_);
    return false;
  }

  bool failChar(const char* what) {
    if (!describe_ || !error_.empty()) return false;
    if (atEnd()) {
      error_ = "unexpected end of text, ";
    } else {
      const auto c = static_cast<unsigned char>(*p_);
      error_ = "invalid char '";
      if (c >= 0x20 && c < 0x7F)
        error_ += static_cast<char>(c);
      else
        error_ += "\\x" + std::to_string(c);
      error_ += "', ";
    }
    error_ += what;
    return placeError();
  }

  void skipSpace() {
    while (p_ != end_ && kSpace[byteAt(p_)]) ++p_;
  }
  void skipDigits() {
    while (p_ != end_ && kDigit[byteAt(p_)]) ++p_;
  }
  bool digitNext() const { return p_ != end_ && kDigit[byteAt(p_)]; }

  bool literal(std::string_view word) {
    if (std::string_view(p_, static_cast<std::size_t>(end_ - p_)).substr(0, word.size()) != word)
      return failChar("expected a value");
    p_ += word.size();
    return true;
  }

  bool parseValue(Dynamic& out, int depth) {
    if (atEnd()) return failChar("expected a value");
    switch (*p_) {
      case '{': return parseObject(out, depth + 1);
      case '[': return parseArray(out, depth + 1);
      case '"': {
        std::string text;
        if (!parseString(text)) return false;
        out = sharedText(std::move(text));
        return true;
      }
      case 't': out = true; return literal("true");
      case 'f': out = false; return literal("false");
      case 'n': out = nullptr; return literal("null");
      default: return parseNumber(out);
    }
  }

  // Members and items collect on the parser's stacks and move into an object or list of their exact size at its
  // end: one allocation for the contents, not one for each doubling.
  bool parseObject(Dynamic& out, int depth) {
    if (depth > Json::kMaxDepth) return fail("nesting too deep");
    ++p_;
    skipSpace();
    if (next('}')) {
      ++p_;
      out = Dynamic(makeRef<DynamicObject>());
      return true;
    }
    const std::size_t base = fields_.size();
    while (true) {
      skipSpace();
      if (!next('"')) return failChar("expected a member name");
      Dynamic::Field field;
      if (!parseString(field.first)) return false;
      skipSpace();
      if (!next(':')) return failChar("expected ':'");
      ++p_;
      skipSpace();
      if (!parseValue(field.second, depth)) return false;
      fields_.push_back(std::move(field));
      skipSpace();
      if (next(',')) {
        ++p_;
        continue;
      }
      if (next('}')) {
        ++p_;
        auto obj = makeRef<DynamicObject>();
        const auto first = fields_.begin() + static_cast<std::ptrdiff_t>(base);
        obj->reserve(static_cast<std::size_t>(fields_.end() - first));
        for (auto f = first; f != fields_.end(); ++f) obj->set(std::move(*f));
        fields_.erase(first, fields_.end());
        out = Dynamic(std::move(obj));
        return true;
      }
      return failChar("expected ',' or '}'");
    }
  }

  bool parseArray(Dynamic& out, int depth) {
    if (depth > Json::kMaxDepth) return fail("nesting too deep");
    ++p_;
    skipSpace();
    if (next(']')) {
      ++p_;
      out = Dynamic(makeRef<Dynamic::List>());
      return true;
    }
    const std::size_t base = items_.size();
    while (true) {
      skipSpace();
      Dynamic value;
      if (!parseValue(value, depth)) return false;
      items_.push_back(std::move(value));
      skipSpace();
      if (next(',')) {
        ++p_;
        continue;
      }
      if (next(']')) {
        ++p_;
        const auto first = items_.begin() + static_cast<std::ptrdiff_t>(base);
        auto list =
            makeRef<Dynamic::List>(std::make_move_iterator(first), std::make_move_iterator(items_.end()));
        items_.erase(first, items_.end());
        out = Dynamic(std::move(list));
        return true;
      }
      return failChar("expected ',' or ']'");
    }
  }

  bool hex4(std::uint32_t& v) {
    if (end_ - p_ < 4) return fail("truncated \\u escape");
    v = 0;
    for (const char* stop = p_ + 4; p_ != stop; ++p_) {
      const int d = kHexValue[byteAt(p_)];
      if (d < 0) return failChar("expected a hexadecimal digit");
      v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    return true;
  }

  // Raw bytes, control characters included, pass through as they are: the replies this reads are not always
  // strict JSON.
  bool parseString(std::string& out) {
    ++p_;  // opening quote
    const char* run = plainEnd<false>(p_, end_);
    if (run != end_ && *run == '"') {  // no escape, as most texts
      out.assign(p_, run);
      p_ = run + 1;
      return true;
    }
    // No escape decodes longer than it is written, so the raw text up to the closing quote (or the end) is room
    // enough: the decoding writes into it and is cut to its length after.
    const char* stop = run;
    while (stop != end_ && *stop == '\\') stop = plainEnd<false>(end_ - stop > 2 ? stop + 2 : end_, end_);
    out.resize(static_cast<std::size_t>(stop - p_));
    char* const begin = out.data();
    char* at = begin;
    const bool ok = decodeString(at);
    out.resize(static_cast<std::size_t>(at - begin));
    return ok;
  }

  bool decodeString(char*& at) {
    while (true) {
      const char* run = plainEnd<false>(p_, end_);
      std::memcpy(at, p_, static_cast<std::size_t>(run - p_));
      at += run - p_;
      p_ = run;
      if (atEnd()) return fail("unterminated string");
      if (*p_ == '"') {
        ++p_;
        return true;
      }
      ++p_;  // backslash
      if (atEnd()) return fail("unterminated string");
      char e = *p_++;
      switch (e) {
        case '"': *at++ = '"'; break;
        case '\\': *at++ = '\\'; break;
        case '/': *at++ = '/'; break;
        case 'b': *at++ = '\b'; break;
        case 'f': *at++ = '\f'; break;
        case 'n': *at++ = '\n'; break;
        case 'r': *at++ = '\r'; break;
        case 't': *at++ = '\t'; break;
        case 'u': {
          std::uint32_t cp = 0;
          if (!hex4(cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF && end_ - p_ >= 2 && p_[0] == '\\' && p_[1] == 'u') {
            const char* save = p_;
            p_ += 2;
            std::uint32_t low = 0;
            if (!hex4(low)) return false;
            if (low >= 0xDC00 && low <= 0xDFFF)
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            else
              p_ = save;  // a lone high surrogate; the next escape stands alone
          }
          utf8_.clear();
          Utf8::append(utf8_, static_cast<char32_t>(cp));  // lone surrogates become U+FFFD
          std::memcpy(at, utf8_.data(), utf8_.size());
          at += utf8_.size();
          break;
        }
        default:
          --p_;
          return failChar("invalid escape");
      }
    }
  }

  bool parseNumber(Dynamic& out) {
    const char* const start = p_;
    const bool negative = next('-');
    if (negative) ++p_;
    if (!digitNext()) return failChar("expected a value");
    if (*p_ == '0')
      ++p_;
    else
      skipDigits();
    const char* const digitsEnd = p_;
    bool isFloat = false;
    if (next('.')) {
      ++p_;
      if (!digitNext()) return failChar("expected a digit after '.'");
      skipDigits();
      isFloat = true;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digitNext()) return failChar("expected a digit in the exponent");
      skipDigits();
      isFloat = true;
    }
    if (!isFloat && p_ - start <= 11) {
      std::int64_t v = 0;
      for (const char* d = negative ? start + 1 : start; d != digitsEnd; ++d) v = v * 10 + (*d - '0');
      if (negative) v = -v;
      if (v >= INT32_MIN && v <= INT32_MAX) {
        out = static_cast<std::int32_t>(v);
        return true;
      }
    }
    // The same correctly rounded value num::parseFloat gives, without copying the text; out of range (an
    // infinity, or too small for a double) goes the long way.
    double value = 0;
    const auto [stop, problem] = std::from_chars(start, p_, value);
    out = problem == std::errc() && stop == p_ ? value
                                               : num::parseFloat(std::string_view(start, static_cast<std::size_t>(p_ - start)));
    return true;
  }

  // Short texts repeat through a document (names, kinds, tags): the values of one text share it, as copies of a
  // value do, which spares a node each and a change in place still copies. The slots are made as they are first
  // used, so a small document neither clears nor ends all of them.
  static constexpr std::size_t kSharedTextMax = 15;
  static constexpr std::size_t kSharedTexts = 64;
  Dynamic sharedText(std::string&& text) {
    if (text.size() > kSharedTextMax) return Dynamic(std::move(text));
    const std::size_t i = std::hash<std::string_view>{}(text) % kSharedTexts;
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (!(textsUsed_ & bit)) {
      textsUsed_ |= bit;
      return *::new (static_cast<void*>(&texts_[i])) Dynamic(std::move(text));
    }
    Dynamic& slot = texts_[i];
    if (*slot.textPtr() != text) slot = Dynamic(std::move(text));
    return slot;
  }

  const char* const begin_;
  const char* p_;
  const char* const end_;
  const bool describe_;
  std::uint64_t textsUsed_ = 0;  // the slots of texts_ that hold a text
  union {
    Dynamic texts_[kSharedTexts];  // the latest short text of each hash
  };
  std::string error_;
  std::string utf8_;  // one escaped character's UTF-8
  Stacks own_;  // used only when the thread's pair is taken
  Stacks& stacks_ = claimStacks();
  std::vector<Dynamic>& items_ = stacks_.items;
  std::vector<Dynamic::Field>& fields_ = stacks_.fields;

  Stacks& claimStacks() {
    thread_local Stacks shared;
    Stacks& stacks = shared.taken ? own_ : shared;
    stacks.taken = true;
    return stacks;
  }
};

// What each byte adds to its length when quoted: one for a two-character escape, five for \u00XX.
constexpr std::array<std::uint8_t, 256> kEscapeExtra = [] {
  std::array<std::uint8_t, 256> extra{};
  for (int c = 0; c < 0x20; ++c) extra[c] = 5;
  for (unsigned char c : {'"', '\\', '\n', '\r', '\t', '\b', '\f'}) extra[c] = 1;
  return extra;
}();

// Measured first, then written into its room in one go.
void quoteInto(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  const char* const end = text.data() + text.size();
  std::size_t length = text.size() + 2;
  for (const char* at = plainEnd<true>(text.data(), end); at != end; at = plainEnd<true>(at + 1, end))
    length += kEscapeExtra[byteAt(at)];
  const std::size_t start = out.size();
  out.resize(start + length);
  char* to = out.data() + start;
  *to++ = '"';
  const char* plain = text.data();  // the start of the characters not yet written
  while (true) {
    const char* at = plainEnd<true>(plain, end);
    if (at != plain) std::memcpy(to, plain, static_cast<std::size_t>(at - plain));
    to += at - plain;
    if (at == end) break;
    const char c = *at;
    plain = at + 1;
    *to++ = '\\';
    switch (c) {
      case '"': *to++ = '"'; break;
      case '\\': *to++ = '\\'; break;
      case '\n': *to++ = 'n'; break;
      case '\r': *to++ = 'r'; break;
      case '\t': *to++ = 't'; break;
      case '\b': *to++ = 'b'; break;
      case '\f': *to++ = 'f'; break;
      default:
        std::memcpy(to, "u00", 3);
        to[3] = hex[(c >> 4) & 15];
        to[4] = hex[c & 15];
        to += 5;
    }
  }
  *to = '"';
}

class Printer {
 public:
  explicit Printer(std::string_view indent) : indent_(indent), pretty_(!indent.empty()) {}

  void write(const Dynamic& v, int depth) {
    if (depth > Json::kMaxDepth) {
      if (!warned_) TRACE("ERROR: JSON output nested too deep (a value that holds itself?); written as null");
      warned_ = true;
      out += "null";
      return;
    }
    // A value inside itself has no JSON form; cutting it at once also keeps a list that holds itself many
    // times over from costing a power of its size.
    const void* id = v.isList() || v.isObject() ? v.identity() : nullptr;
    if (id && std::find(path_.begin(), path_.end(), id) != path_.end()) {
      if (!warned_)
        TRACE("ERROR: JSON output nested too deep: a value that holds itself; the inner one is written as null");
      warned_ = true;
      out += "null";
      return;
    }
    if (id) path_.push_back(id);
    writeKind(v, depth);
    if (id) path_.pop_back();
  }

  void writeKind(const Dynamic& v, int depth) {
    switch (v.kind()) {
      case Dynamic::Kind::Bool: out += v.asBool() ? "true" : "false"; break;
      case Dynamic::Kind::Int: {
        char buf[16];
        out.append(buf, std::to_chars(buf, buf + sizeof buf, v.asInt()).ptr);
        break;
      }
      case Dynamic::Kind::Float: {
        // num::numberToString's form, written in place.
        const double d = v.asFloat();
        char buf[64];
        if (std::isfinite(d))
          out.append(buf, std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15).ptr);
        else
          out += "null";
        break;
      }
      case Dynamic::Kind::Text: quoteInto(out, *v.textPtr()); break;
      case Dynamic::Kind::List: {
        const auto& items = *v.listPtr();
        out.push_back('[');
        for (const Dynamic& item : items) {
          if (&item != items.data()) out.push_back(',');
          newline(depth + 1);
          write(item, depth + 1);
        }
        if (!items.empty()) newline(depth);
        out.push_back(']');
        break;
      }
      case Dynamic::Kind::Object: {
        const auto& fields = v.objectPtr()->entries();
        out.push_back('{');
        for (const Dynamic::Field& field : fields) {
          if (&field != fields.data()) out.push_back(',');
          newline(depth + 1);
          quoteInto(out, field.first);
          out += pretty_ ? ": " : ":";
          write(field.second, depth + 1);
        }
        if (!fields.empty()) newline(depth);
        out.push_back('}');
        break;
      }
      default: out += "null"; break;
    }
  }

  std::string out;

 private:
  void newline(int depth) {
    if (!pretty_) return;
    out.push_back('\n');
    for (int i = 0; i < depth; ++i) out += indent_;
  }

  std::string_view indent_;
  bool pretty_;  // one member per line
  bool warned_ = false;
  std::vector<const void*> path_;  // the lists and objects being written, outermost first
};

}  // namespace

std::optional<Dynamic> Json::parse(std::string_view text, std::string* error) {
  try {
    return Parser(text, error != nullptr).run(error);
  } catch (const std::exception& e) {  // only allocation failure can get here
    if (error) *error = e.what();
    return std::nullopt;
  }
}

std::string Json::stringify(const Dynamic& value, std::string_view indent) {
  Printer p(indent);
  p.write(value, 0);
  return std::move(p.out);
}

std::string Json::quote(std::string_view text) {
  std::string out;
  quoteInto(out, text);
  return out;
}

}  // namespace platform::dynamic
