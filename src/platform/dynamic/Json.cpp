#include "platform/dynamic/Json.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"

namespace platform::dynamic {

namespace num = platform::system::num;
using platform::system::Utf8;

namespace {

// Texts are scanned eight bytes at a time for the bytes that end a plain run: a quote, a backslash and, when
// writing, a control character.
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

// The position of the first quote or backslash (or control character, when `controls`) at or after `from`;
// the end of the text when there is none.
template <bool controls>
std::size_t plainEnd(std::string_view text, std::size_t from) {
  const char* d = text.data();
  const std::size_t n = text.size();
  while (from + 8 <= n) {
    const std::uint64_t w = word(d + from);
    if ((quotesOrBackslashes(w) | (controls ? bytesBelow(w, 0x20) : 0)) != 0) break;
    from += 8;
  }
  while (from < n) {
    const char c = d[from];
    if (c == '"' || c == '\\' || (controls && static_cast<unsigned char>(c) < 0x20)) break;
    ++from;
  }
  return from;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  std::optional<Dynamic> run(std::string* error) {
    skipSpace();
    Dynamic value;
    bool ok = parseValue(value, 0);
    if (ok) {
      skipSpace();
      if (pos_ < s_.size()) ok = fail("unexpected text after the value");
    }
    if (!ok) {
      if (error) *error = error_;
      return std::nullopt;
    }
    return value;
  }

 private:
  bool fail(std::string what) {
    if (error_.empty()) error_ = what + " at position " + std::to_string(pos_);
    return false;
  }

  bool failChar(const char* what) {
    if (pos_ >= s_.size()) return fail(std::string("unexpected end of text, ") + what);
    char c = s_[pos_];
    std::string shown = (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F)
                            ? std::string(1, c)
                            : "\\x" + std::to_string(static_cast<unsigned char>(c));
    return fail("invalid char '" + shown + "', " + what);
  }

  void skipSpace() {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
        ++pos_;
      else
        break;
    }
  }

  bool literal(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return failChar("expected a value");
    pos_ += word.size();
    return true;
  }

  bool parseValue(Dynamic& out, int depth) {
    if (pos_ >= s_.size()) return failChar("expected a value");
    switch (s_[pos_]) {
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
    ++pos_;
    skipSpace();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      out = Dynamic(makeRef<DynamicObject>());
      return true;
    }
    const std::size_t base = fields_.size();
    while (true) {
      skipSpace();
      if (pos_ >= s_.size() || s_[pos_] != '"') return failChar("expected a member name");
      Dynamic::Field field;
      if (!parseString(field.first)) return false;
      skipSpace();
      if (pos_ >= s_.size() || s_[pos_] != ':') return failChar("expected ':'");
      ++pos_;
      skipSpace();
      if (!parseValue(field.second, depth)) return false;
      fields_.push_back(std::move(field));
      skipSpace();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == '}') {
        ++pos_;
        auto obj = makeRef<DynamicObject>();
        obj->reserve(fields_.size() - base);
        for (std::size_t i = base; i < fields_.size(); ++i) obj->set(std::move(fields_[i]));
        fields_.resize(base);
        out = Dynamic(std::move(obj));
        return true;
      }
      return failChar("expected ',' or '}'");
    }
  }

  bool parseArray(Dynamic& out, int depth) {
    if (depth > Json::kMaxDepth) return fail("nesting too deep");
    ++pos_;
    skipSpace();
    if (pos_ < s_.size() && s_[pos_] == ']') {
      ++pos_;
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
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == ']') {
        ++pos_;
        const auto first = items_.begin() + static_cast<std::ptrdiff_t>(base);
        auto list =
            makeRef<Dynamic::List>(std::make_move_iterator(first), std::make_move_iterator(items_.end()));
        items_.resize(base);
        out = Dynamic(std::move(list));
        return true;
      }
      return failChar("expected ',' or ']'");
    }
  }

  bool hex4(std::uint32_t& v) {
    if (pos_ + 4 > s_.size()) return fail("truncated \\u escape");
    v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s_[pos_++];
      int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (d < 0) {
        --pos_;
        return failChar("expected a hexadecimal digit");
      }
      v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    return true;
  }

  // Raw bytes, control characters included, pass through as they are: the replies this reads are not always
  // strict JSON.
  bool parseString(std::string& out) {
    ++pos_;  // opening quote
    const std::size_t run = plainEnd<false>(s_, pos_);
    if (run < s_.size() && s_[run] == '"') {  // no escape, as most texts
      out.assign(s_.substr(pos_, run - pos_));
      pos_ = run + 1;
      return true;
    }
    // No escape decodes longer than it is written, so the raw text up to the closing quote (or the end) is room
    // enough: the decoding writes into it and is cut to its length after.
    std::size_t end = run;
    while (end < s_.size() && s_[end] == '\\') end = plainEnd<false>(s_, std::min(end + 2, s_.size()));
    out.resize(end - pos_);
    char* const begin = out.data();
    char* at = begin;
    const bool ok = decodeString(at);
    out.resize(static_cast<std::size_t>(at - begin));
    return ok;
  }

  bool decodeString(char*& at) {
    while (true) {
      const std::size_t run = plainEnd<false>(s_, pos_);
      std::memcpy(at, s_.data() + pos_, run - pos_);
      at += run - pos_;
      pos_ = run;
      if (pos_ >= s_.size()) return fail("unterminated string");
      if (s_[pos_] == '"') {
        ++pos_;
        return true;
      }
      ++pos_;  // backslash
      if (pos_ >= s_.size()) return fail("unterminated string");
      char e = s_[pos_++];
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
          if (cp >= 0xD800 && cp <= 0xDBFF && s_.substr(pos_, 2) == "\\u") {
            std::size_t save = pos_;
            pos_ += 2;
            std::uint32_t low = 0;
            if (!hex4(low)) return false;
            if (low >= 0xDC00 && low <= 0xDFFF)
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            else
              pos_ = save;  // a lone high surrogate; the next escape stands alone
          }
          utf8_.clear();
          Utf8::append(utf8_, static_cast<char32_t>(cp));  // lone surrogates become U+FFFD
          std::memcpy(at, utf8_.data(), utf8_.size());
          at += utf8_.size();
          break;
        }
        default:
          --pos_;
          return failChar("invalid escape");
      }
    }
  }

  bool parseNumber(Dynamic& out) {
    const std::size_t start = pos_;
    auto digit = [&](std::size_t i) { return i < s_.size() && s_[i] >= '0' && s_[i] <= '9'; };
    if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
    if (!digit(pos_)) return failChar("expected a value");
    if (s_[pos_] == '0') {
      ++pos_;
    } else {
      while (digit(pos_)) ++pos_;
    }
    bool isFloat = false;
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      if (!digit(pos_)) return failChar("expected a digit after '.'");
      while (digit(pos_)) ++pos_;
      isFloat = true;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (!digit(pos_)) return failChar("expected a digit in the exponent");
      while (digit(pos_)) ++pos_;
      isFloat = true;
    }
    std::string_view text = s_.substr(start, pos_ - start);
    if (!isFloat && text.size() <= 11) {
      std::int64_t v = 0;
      for (char c : text)
        if (c != '-') v = v * 10 + (c - '0');
      if (text[0] == '-') v = -v;
      if (v >= INT32_MIN && v <= INT32_MAX) {
        out = static_cast<std::int32_t>(v);
        return true;
      }
    }
    // The same correctly rounded value num::parseFloat gives, without copying the text; out of range (an
    // infinity, or too small for a double) goes the long way.
    double value = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    out = problem == std::errc() && end == text.data() + text.size() ? value : num::parseFloat(text);
    return true;
  }

  // Short texts repeat through a document (names, kinds, tags): the values of one text share it, as copies of a
  // value do, which spares a node each and a change in place still copies.
  static constexpr std::size_t kSharedTextMax = 15;
  Dynamic sharedText(std::string&& text) {
    if (text.size() > kSharedTextMax) return Dynamic(std::move(text));
    Dynamic& slot = texts_[std::hash<std::string_view>{}(text) % texts_.size()];
    const std::string* held = slot.textPtr();
    if (!held || *held != text) slot = Dynamic(std::move(text));
    return slot;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  std::array<Dynamic, 64> texts_;  // the latest short text of each hash
  std::string error_;
  std::string utf8_;                    // one escaped character's UTF-8
  std::vector<Dynamic> items_;          // the items of the lists being read, innermost last
  std::vector<Dynamic::Field> fields_;  // the members of the objects being read, innermost last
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
  std::size_t length = text.size() + 2;
  for (std::size_t at = plainEnd<true>(text, 0); at < text.size(); at = plainEnd<true>(text, at + 1))
    length += kEscapeExtra[static_cast<unsigned char>(text[at])];
  const std::size_t start = out.size();
  out.resize(start + length);
  char* to = out.data() + start;
  *to++ = '"';
  std::size_t plain = 0;  // the start of the characters not yet written
  while (true) {
    const std::size_t at = plainEnd<true>(text, plain);
    std::memcpy(to, text.data() + plain, at - plain);
    to += at - plain;
    if (at == text.size()) break;
    const char c = text[at];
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
  explicit Printer(std::string_view indent) : indent_(indent) {}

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
        for (std::size_t i = 0; i < items.size(); ++i) {
          if (i) out.push_back(',');
          newline(depth + 1);
          write(items[i], depth + 1);
        }
        if (!items.empty()) newline(depth);
        out.push_back(']');
        break;
      }
      case Dynamic::Kind::Object: {
        const auto& fields = v.asObject()->entries();
        out.push_back('{');
        for (std::size_t i = 0; i < fields.size(); ++i) {
          if (i) out.push_back(',');
          newline(depth + 1);
          quoteInto(out, fields[i].first);
          out += indent_.empty() ? ":" : ": ";
          write(fields[i].second, depth + 1);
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
    if (indent_.empty()) return;
    out.push_back('\n');
    for (int i = 0; i < depth; ++i) out += indent_;
  }

  std::string_view indent_;
  bool warned_ = false;
  std::vector<const void*> path_;  // the lists and objects being written, outermost first
};

}  // namespace

std::optional<Dynamic> Json::parse(std::string_view text, std::string* error) {
  try {
    return Parser(text).run(error);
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
