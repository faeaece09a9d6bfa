/*
 * Wraps PCRE2: the constructor turns the option letters into flags and compiles the pattern, and
 * exec runs it and turns the library's offsets into ints. match and matchSub store the subject and
 * offsets in the object, where the matched readers find them. replace, split and map go through
 * forEachMatch, which collects the output while a callback handles each match. replace and split
 * leave the stored match alone, whereas map sets it for its callback. Even const matching writes
 * to the object's match block, so one object must not match on two threads at once.
 */
#include "platform/system/Regex.hpp"

// Must come before the include: it makes the plain pcre2_ names mean the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "platform/system/Trace.hpp"

namespace platform::system {

namespace {
// Backtracking limits keep a hostile pattern from hanging the frame or overflowing the stack.
constexpr std::uint32_t kMatchLimit = 10'000'000;
constexpr std::uint32_t kDepthLimit = 5'000;
}  // namespace

// Owns both library handles and frees them when the last Regex sharing it goes; a copy would free
// them twice, so copying is deleted.
struct Regex::Compiled {
  pcre2_code* code = nullptr;
  pcre2_match_context* limits = nullptr;
  int groups = 0;  // capture groups, without group 0

  Compiled() = default;
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
  ~Compiled() {
    if (limits) pcre2_match_context_free(limits);
    if (code) pcre2_code_free(code);
  }
};

// The library's match block, reused by every match of one regex object.
struct Regex::MatchBlock {
  pcre2_match_data* data = nullptr;
  ~MatchBlock() {
    if (data) pcre2_match_data_free(data);
  }
};

Regex::Regex(std::string_view pattern, std::string_view options) {
  std::uint32_t flags = 0;
  for (char c : options) {
    switch (c) {
      case 'i': flags |= PCRE2_CASELESS; break;
      case 'm': flags |= PCRE2_MULTILINE; break;
      case 's': flags |= PCRE2_DOTALL; break;
      case 'u': flags |= PCRE2_UTF; utf8_ = true; break;
      case 'g': global_ = true; break;
      default: TRACE(std::string("WARNING: unknown regular expression option '") + c + "' ignored");
    }
  }
  std::string source(pattern);
  // The pattern is passed as zero-terminated, so a NUL would silently cut it short.
  if (source.find('\0') != std::string::npos) {
    error_ = "pattern contains a NUL byte";
    TRACE("ERROR: bad regular expression: " + error_);
    return;
  }
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.c_str()), PCRE2_ZERO_TERMINATED, flags,
                                   &errorCode, &errorOffset, nullptr);
  if (!code) {
    PCRE2_UCHAR message[256];
    const int length = pcre2_get_error_message(errorCode, message, sizeof message);
    error_ = (length > 0 ? std::string(reinterpret_cast<const char*>(message), static_cast<std::size_t>(length))
                         : std::string("unknown error")) +
             " at " + std::to_string(errorOffset);
    TRACE("ERROR: bad regular expression '" + source + "': " + error_);
    return;
  }
  auto compiled = std::make_shared<Compiled>();
  compiled->code = code;
  compiled->limits = pcre2_match_context_create(nullptr);
  // Without a context pcre2_match falls back on the library's default limits.
  if (compiled->limits) {
    pcre2_set_match_limit(compiled->limits, kMatchLimit);
    pcre2_set_depth_limit(compiled->limits, kDepthLimit);
  }
  std::uint32_t groups = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
  compiled->groups = static_cast<int>(groups);
  code_ = std::move(compiled);
}

int Regex::exec(std::string_view subject, std::size_t start, std::size_t limit, std::vector<int>& ovector) const {
  // Offsets are stored as int, so a limit above INT32_MAX is refused with the same -1 that means
  // no match.
  if (!code_ || start > limit || limit > subject.size() || limit > static_cast<std::size_t>(INT32_MAX)) return -1;
  if (!match_.block) match_.block = std::make_shared<MatchBlock>();
  pcre2_match_data*& data = match_.block->data;
  if (!data) data = pcre2_match_data_create_from_pattern(code_->code, nullptr);
  if (!data) return -1;
  // limit is passed as the subject's end, so "$" can match there. start is only where the search
  // begins: a lookbehind still sees the bytes before it, and "^" without multi-line matches only
  // at 0.
  const int rc =
      pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), limit, start, 0, data, code_->limits);
  // Unset groups read -1, as callers expect.
  ovector.assign(static_cast<std::size_t>(code_->groups + 1) * 2, -1);
  if (rc >= 0) {
    const PCRE2_SIZE* found = pcre2_get_ovector_pointer(data);
    const std::size_t pairs = std::min<std::size_t>(pcre2_get_ovector_count(data),
                                                    static_cast<std::size_t>(code_->groups + 1));
    for (std::size_t i = 0; i < pairs * 2; ++i)
      if (found[i] != PCRE2_UNSET) ovector[i] = static_cast<int>(found[i]);
  } else if (rc != PCRE2_ERROR_NOMATCH) {
    TRACE("ERROR: regular expression match failed (PCRE2 error " + std::to_string(rc) + ")");
  }
  return rc;
}

bool Regex::matchSub(std::string_view text, std::size_t pos, std::optional<std::size_t> len) {
  subject_.assign(text);
  // Capping len at the text size first keeps a huge len from overflowing the sum.
  std::size_t limit = len ? std::min(text.size(), pos + std::min(*len, text.size())) : text.size();
  hasMatch_ = pos <= text.size() && exec(subject_, pos, limit, ovector_) >= 0;
  return hasMatch_;
}

bool Regex::match(std::string_view text) { return matchSub(text, 0); }

std::optional<std::string> Regex::matched(int n) const {
  if (!hasMatch_ || n < 0 || n > code_->groups) return std::nullopt;
  int s = ovector_[static_cast<std::size_t>(n) * 2];
  int e = ovector_[static_cast<std::size_t>(n) * 2 + 1];
  if (s < 0 || e < s) return std::nullopt;
  return subject_.substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s));
}

std::optional<Regex::Pos> Regex::matchedPos() const {
  if (!hasMatch_) return std::nullopt;
  return Pos{static_cast<std::size_t>(ovector_[0]), static_cast<std::size_t>(ovector_[1] - ovector_[0])};
}

std::string Regex::matchedLeft() const {
  if (!hasMatch_) return {};
  return subject_.substr(0, static_cast<std::size_t>(ovector_[0]));
}

std::string Regex::matchedRight() const {
  if (!hasMatch_) return {};
  return subject_.substr(static_cast<std::size_t>(ovector_[1]));
}

// In UTF-8 mode counts the continuation bytes (10xxxxxx) after the first, so an empty match before
// a three-byte character steps by 3.
std::size_t Regex::charLength(std::string_view text, std::size_t pos) const {
  if (!utf8_) return 1;
  std::size_t n = 1;
  while (pos + n < text.size() && (static_cast<unsigned char>(text[pos + n]) & 0xC0) == 0x80) ++n;
  return n;
}

// Walks the matches as the system expects: the text between matches is kept; an empty match also keeps the
// character after it and the search moves past that character, so the walk always ends.
template <class Fn>
std::string Regex::forEachMatch(std::string_view text, Fn&& onMatch) const {
  std::string out;
  std::vector<int> ov;
  std::size_t offset = 0;
  do {
    // Reaching the end stops the walk before another search, so an empty text gets no match even
    // from a pattern that can match emptiness.
    if (offset >= text.size()) break;
    if (exec(text, offset, text.size(), ov) < 0) {
      out.append(text.substr(offset));
      offset = text.size();
      break;
    }
    auto s = static_cast<std::size_t>(ov[0]);
    auto e = static_cast<std::size_t>(ov[1]);
    out.append(text.substr(offset, s - offset));
    // ov belongs to this walk, so the callback may run other matches on the same object.
    onMatch(out, ov);
    if (e == s) {
      // Replacing "b*" by "-" in "abc", global, gives "-a--c": empty matches at 0 and 2 with "b"
      // between them. For an empty match at the end, step is 1 and puts offset past the text.
      std::size_t step = charLength(text, s);
      if (s < text.size()) out.append(text.substr(s, step));
      offset = s + step;
    } else {
      offset = e;
    }
  } while (global_);
  if (offset < text.size()) out.append(text.substr(offset));
  return out;
}

std::string Regex::replace(std::string_view text, std::string_view by) const {
  if (!code_) return std::string(text);
  return forEachMatch(text, [&](std::string& out, const std::vector<int>& ov) {
    for (std::size_t i = 0; i < by.size(); ++i) {
      char c = by[i];
      if (c == '$' && i + 1 < by.size()) {
        char d = by[i + 1];
        if (d == '$') {
          out.push_back('$');
          ++i;
          continue;
        }
        // One digit is read, so "$12" is group 1 followed by "2". A group that does not exist or
        // took no part inserts nothing.
        if (d >= '0' && d <= '9') {
          int g = d - '0';
          if (g <= code_->groups && ov[static_cast<std::size_t>(g) * 2] >= 0) {
            auto gs = static_cast<std::size_t>(ov[static_cast<std::size_t>(g) * 2]);
            auto ge = static_cast<std::size_t>(ov[static_cast<std::size_t>(g) * 2 + 1]);
            out.append(text.substr(gs, ge - gs));
          }
          ++i;
          continue;
        }
      }
      // A "$" before another character, or at the very end, stays as written.
      out.push_back(c);
    }
  });
}

std::string Regex::map(std::string_view text, const std::function<std::string(const Regex&)>& fn) {
  if (!code_) return std::string(text);
  // A local copy: fn may run other matches on this regex, which replace subject_.
  const std::string subject(text);
  return forEachMatch(subject, [&](std::string& out, const std::vector<int>& ov) {
    // An earlier call of fn may have left another subject here, while the offsets in ov belong to
    // this one.
    if (subject_ != subject) subject_ = subject;
    ovector_ = ov;
    hasMatch_ = true;
    out += fn(*this);
  });
}

std::vector<std::string> Regex::split(std::string_view text) const {
  // The same walk as replace, cutting a piece at every match instead of writing a replacement.
  std::vector<std::string> pieces;
  if (!code_) return {std::string(text)};
  std::size_t cut = 0;
  // out grows without replacements, so each piece is what was added since cut: splitting "a,b,c"
  // at "," globally takes "a", "b" and, after the walk, "c".
  std::string joined = forEachMatch(text, [&](std::string& out, const std::vector<int>&) {
    pieces.push_back(out.substr(cut));
    cut = out.size();
  });
  pieces.push_back(joined.substr(cut));
  return pieces;
}

std::string Regex::escape(std::string_view text) {
  static constexpr std::string_view kSpecial = "\\^$.|?*+()[]{}/-";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // PCRE2 reads a backslash before ASCII punctuation as that literal character, so "/" and "-"
    // can be escaped as well; "a.b" becomes "a\.b".
    if (kSpecial.find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace platform::system
