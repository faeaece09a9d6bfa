#include "platform/text/TextRestrict.hpp"

#include <algorithm>

#include "platform/system/Utf8.hpp"

namespace platform::text {

TextRestrict::TextRestrict(const std::string& spec) {
  std::u32string cps;
  system::Utf8::forEach(spec, [&](char32_t c, std::size_t) { cps.push_back(c); });
  defaultAllow_ = !cps.empty() && cps[0] == U'^';
  bool allow = true;
  // Reads one character, honouring the escape; `escaped` tells whether it was written as "\c".
  auto read = [&](std::size_t& i, bool& escaped) {
    escaped = cps[i] == U'\\' && i + 1 < cps.size();
    if (escaped) ++i;
    return cps[i++];
  };
  for (std::size_t i = 0; i < cps.size();) {
    bool escaped = false;
    char32_t c = read(i, escaped);
    if (!escaped && c == U'^') {
      allow = !allow;
      continue;
    }
    char32_t to = c;
    // "a-z": a range; a "-" at either end is itself.
    if (i + 1 < cps.size() && cps[i] == U'-') {
      std::size_t j = i + 1;
      bool escapedTo = false;
      char32_t end = read(j, escapedTo);
      if (escapedTo || end != U'^') {
        to = end;
        i = j;
      }
    }
    rules_.push_back({std::min(c, to), std::max(c, to), allow});
  }
}

bool TextRestrict::allows(char32_t c) const {
  bool allowed = defaultAllow_;
  for (const auto& r : rules_)
    if (c >= r.from && c <= r.to) allowed = r.allow;
  return allowed;
}

}  // namespace platform::text
