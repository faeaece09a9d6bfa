#include "platform/dynamic/Json.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"

namespace platform::dynamic {

namespace num = platform::system::num;
using platform::system::Utf8;

namespace {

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
        out = Dynamic(std::move(text));
        return true;
      }
      case 't': out = true; return literal("true");
      case 'f': out = false; return literal("false");
      case 'n': out = nullptr; return literal("null");
      default: return parseNumber(out);
    }
  }

  bool parseObject(Dynamic& out, int depth) {
    if (depth > Json::kMaxDepth) return fail("nesting too deep");
    ++pos_;
    auto obj = std::make_shared<DynamicObject>();
    skipSpace();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      out = Dynamic(std::move(obj));
      return true;
    }
    while (true) {
      skipSpace();
      if (pos_ >= s_.size() || s_[pos_] != '"') return failChar("expected a member name");
      std::string name;
      if (!parseString(name)) return false;
      skipSpace();
      if (pos_ >= s_.size() || s_[pos_] != ':') return failChar("expected ':'");
      ++pos_;
      skipSpace();
      Dynamic value;
      if (!parseValue(value, depth)) return false;
      obj->set(name, std::move(value));
      skipSpace();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == '}') {
        ++pos_;
        out = Dynamic(std::move(obj));
        return true;
      }
      return failChar("expected ',' or '}'");
    }
  }

  bool parseArray(Dynamic& out, int depth) {
    if (depth > Json::kMaxDepth) return fail("nesting too deep");
    ++pos_;
    auto list = std::make_shared<Dynamic::List>();
    skipSpace();
    if (pos_ < s_.size() && s_[pos_] == ']') {
      ++pos_;
      out = Dynamic(std::move(list));
      return true;
    }
    while (true) {
      skipSpace();
      Dynamic value;
      if (!parseValue(value, depth)) return false;
      list->push_back(std::move(value));
      skipSpace();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == ']') {
        ++pos_;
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
    while (true) {
      std::size_t run = pos_;
      while (run < s_.size() && s_[run] != '"' && s_[run] != '\\') ++run;
      out.append(s_.substr(pos_, run - pos_));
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
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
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
          Utf8::append(out, static_cast<char32_t>(cp));  // lone surrogates become U+FFFD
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
    out = num::parseFloat(text);
    return true;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  std::string error_;
};

void quoteInto(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out.push_back(hex[(c >> 4) & 15]);
          out.push_back(hex[c & 15]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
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
      case Dynamic::Kind::Int: out += std::to_string(v.asInt()); break;
      case Dynamic::Kind::Float: {
        double d = v.asFloat();
        out += std::isfinite(d) ? num::numberToString(d) : "null";
        break;
      }
      case Dynamic::Kind::Text: quoteInto(out, *v.textPtr()); break;
      case Dynamic::Kind::List: {
        const auto& items = *v.asList();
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
