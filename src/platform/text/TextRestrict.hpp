#pragma once
#include <string>
#include <vector>

namespace platform::text {

// The characters a user may type, written as in a text field's `restrict`: characters and ranges
// ("A-Z0-9"), "^" switching between allowing and excluding what follows ("^0-9", "a-z^q"), and "\"
// escaping the next character ("\-", "\^", "\\"). A text that starts with "^" allows everything it
// does not exclude; otherwise only what it names. The empty text allows nothing.
class TextRestrict {
 public:
  explicit TextRestrict(const std::string& spec);
  bool allows(char32_t c) const;

 private:
  struct Rule {
    char32_t from;
    char32_t to;
    bool allow;
  };
  std::vector<Rule> rules_;
  bool defaultAllow_ = false;
};

}  // namespace platform::text
