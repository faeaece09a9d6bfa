#pragma once
// Regular expressions (PCRE2), used the way the system's own code uses them: compile once with option letters,
// then match and read the groups, or split, replace and map whole texts. Positions are byte offsets.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::system {

class Regex {
 public:
  struct Pos {
    std::size_t pos = 0;
    std::size_t len = 0;
  };

  // Options: "i" ignore case, "m" multi-line anchors, "s" dot matches new lines, "g" global (replace, split and
  // map act on every match), "u" UTF-8 (without it the pattern works on bytes). A bad pattern is traced and the
  // regex never matches.
  explicit Regex(std::string_view pattern, std::string_view options = "");

  bool valid() const { return code_ != nullptr; }
  const std::string& errorText() const { return error_; }
  bool isGlobal() const { return global_; }

  bool match(std::string_view text);
  // Searches text from byte pos, looking at no more than len bytes (to the end when none).
  bool matchSub(std::string_view text, std::size_t pos, std::optional<std::size_t> len = std::nullopt);

  // Group n of the last match (0 is the whole match); none when there is no match, no such group, or the group
  // took no part in the match.
  std::optional<std::string> matched(int n) const;
  std::optional<Pos> matchedPos() const;
  std::string matchedLeft() const;   // the subject before the match
  std::string matchedRight() const;  // the subject after the match

  // Pieces between the matches (only the first match unless global).
  std::vector<std::string> split(std::string_view text) const;
  // "$1".."$9" (and "$0") insert groups, "$$" a dollar sign.
  std::string replace(std::string_view text, std::string_view by) const;
  // Each match is replaced by what fn returns; fn reads the match through the regex it is given.
  std::string map(std::string_view text, const std::function<std::string(const Regex&)>& fn);

  // The text with every regex metacharacter escaped, for matching it literally.
  static std::string escape(std::string_view text);

 private:
  struct Compiled;
  struct MatchBlock;
  // Each object matches into a block of its own, made at its first match and reused after, so matching
  // allocates nothing; a copy starts without one, since it may match while the original is mid-walk.
  struct MatchSlot {
    std::shared_ptr<MatchBlock> block;
    MatchSlot() = default;
    MatchSlot(const MatchSlot&) {}
    MatchSlot& operator=(const MatchSlot&) {
      block.reset();
      return *this;
    }
  };
  int exec(std::string_view subject, std::size_t start, std::size_t limit, std::vector<int>& ovector) const;
  template <class Fn>
  std::string forEachMatch(std::string_view text, Fn&& onMatch) const;
  std::size_t charLength(std::string_view text, std::size_t pos) const;

  std::shared_ptr<const Compiled> code_;  // shared by copies: compiled code is read-only once built
  std::string error_;
  bool global_ = false;
  bool utf8_ = false;
  std::string subject_;
  std::vector<int> ovector_;
  bool hasMatch_ = false;
  mutable MatchSlot match_;
};

}  // namespace platform::system
