#include "platform/system/Regex.hpp"

#include <pcre.h>

#include "platform/system/Trace.hpp"

namespace platform::system {

struct Regex::Compiled {
  pcre* code = nullptr;
  pcre_extra* extra = nullptr;
  int groups = 0;  // capture groups, without group 0

  Compiled() = default;
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
  ~Compiled() {
    if (extra) pcre_free_study(extra);
    if (code) pcre_free(code);
  }
};

namespace {
// Backtracking limits keep a hostile pattern from hanging the frame or overflowing the stack.
constexpr unsigned long kMatchLimit = 10'000'000;
constexpr unsigned long kRecursionLimit = 5'000;
}  // namespace

Regex::Regex(std::string_view pattern, std::string_view options) {
  int flags = 0;
  for (char c : options) {
    switch (c) {
      case 'i': flags |= PCRE_CASELESS; break;
      case 'm': flags |= PCRE_MULTILINE; break;
      case 's': flags |= PCRE_DOTALL; break;
      case 'u': flags |= PCRE_UTF8; utf8_ = true; break;
      case 'g': global_ = true; break;
      default: TRACE(std::string("WARNING: unknown regular expression option '") + c + "' ignored");
    }
  }
  std::string source(pattern);
  if (source.find('\0') != std::string::npos) {
    error_ = "pattern contains a NUL byte";
    TRACE("ERROR: bad regular expression: " + error_);
    return;
  }
  const char* err = nullptr;
  int errOffset = 0;
  pcre* code = pcre_compile(source.c_str(), flags, &err, &errOffset, nullptr);
  if (!code) {
    error_ = std::string(err ? err : "unknown error") + " at " + std::to_string(errOffset);
    TRACE("ERROR: bad regular expression '" + source + "': " + error_);
    return;
  }
  auto compiled = std::make_shared<Compiled>();
  compiled->code = code;
  const char* studyErr = nullptr;
  compiled->extra = pcre_study(code, PCRE_STUDY_EXTRA_NEEDED, &studyErr);
  if (compiled->extra) {
    compiled->extra->flags |= PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    compiled->extra->match_limit = kMatchLimit;
    compiled->extra->match_limit_recursion = kRecursionLimit;
  }
  pcre_fullinfo(code, compiled->extra, PCRE_INFO_CAPTURECOUNT, &compiled->groups);
  code_ = std::move(compiled);
}

int Regex::exec(std::string_view subject, std::size_t start, std::size_t limit, std::vector<int>& ovector) const {
  if (!code_ || start > limit || limit > subject.size() || limit > static_cast<std::size_t>(INT32_MAX)) return -1;
  ovector.assign(static_cast<std::size_t>(code_->groups + 1) * 3, -1);
  int rc = pcre_exec(code_->code, code_->extra, subject.data(), static_cast<int>(limit), static_cast<int>(start), 0,
                     ovector.data(), static_cast<int>(ovector.size()));
  if (rc < 0 && rc != PCRE_ERROR_NOMATCH) {
    TRACE("ERROR: regular expression match failed (PCRE error " + std::to_string(rc) + ")");
  }
  return rc;
}

bool Regex::matchSub(std::string_view text, std::size_t pos, std::optional<std::size_t> len) {
  subject_.assign(text);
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
    if (offset >= text.size()) break;
    if (exec(text, offset, text.size(), ov) < 0) {
      out.append(text.substr(offset));
      offset = text.size();
      break;
    }
    auto s = static_cast<std::size_t>(ov[0]);
    auto e = static_cast<std::size_t>(ov[1]);
    out.append(text.substr(offset, s - offset));
    onMatch(out, ov);
    if (e == s) {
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
      out.push_back(c);
    }
  });
}

std::string Regex::map(std::string_view text, const std::function<std::string(const Regex&)>& fn) {
  if (!code_) return std::string(text);
  // A local copy: fn may run other matches on this regex, which replace subject_.
  const std::string subject(text);
  return forEachMatch(subject, [&](std::string& out, const std::vector<int>& ov) {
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
    if (kSpecial.find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace platform::system
