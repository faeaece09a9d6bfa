/*
 * Exercises Regex through its public calls: matching with groups, positions and sides, option
 * letters, windowed matching, replace, split, map and escape. A match leaves its result in the
 * object and the accessors read it until the next match replaces it, so each read-out has to
 * follow the match it belongs to. A broken pattern or runaway backtracking shows as a failed match
 * plus a trace, which TraceCapture collects.
 */
#include <gtest/gtest.h>

#include "platform/system/Regex.hpp"
#include "platform/system/Trace.hpp"

using platform::system::Regex;
using platform::system::TraceCapture;

TEST(Regex, MatchReadsGroupsPositionsAndSides) {
  Regex r("-(\\d+)");
  ASSERT_TRUE(r.valid());
  ASSERT_TRUE(r.match("hero-07x-5"));
  EXPECT_EQ(r.matched(0), "-07");
  EXPECT_EQ(r.matched(1), "07");
  EXPECT_EQ(r.matched(2), std::nullopt);  // no such group
  ASSERT_TRUE(r.matchedPos().has_value());
  // "hero" fills offsets 0 to 3, so the match begins at 4 and its length 3 covers "-07".
  EXPECT_EQ(r.matchedPos()->pos, 4u);
  EXPECT_EQ(r.matchedPos()->len, 3u);
  EXPECT_EQ(r.matchedLeft(), "hero");
  EXPECT_EQ(r.matchedRight(), "x-5");

  EXPECT_FALSE(r.match("hero"));
  // A failed match also clears the groups and position left by the successful one before it.
  EXPECT_EQ(r.matched(0), std::nullopt);
  EXPECT_FALSE(r.matchedPos().has_value());

  Regex optional("a(b)?c");
  ASSERT_TRUE(optional.match("ac"));
  EXPECT_EQ(optional.matched(1), std::nullopt);  // the group took no part
}

TEST(Regex, OptionLetters) {
  EXPECT_TRUE(Regex("abc", "i").match("xABCx"));
  EXPECT_FALSE(Regex("abc").match("ABC"));
  EXPECT_TRUE(Regex("^b$", "m").match("a\nb\nc"));
  EXPECT_FALSE(Regex("^b$").match("a\nb\nc"));
  EXPECT_TRUE(Regex("a.b", "s").match("a\nb"));
  EXPECT_FALSE(Regex("a.b").match("a\nb"));
  // Without "u" the pattern sees bytes; with it, code points.
  EXPECT_EQ(Regex(".", "g").replace("\xC3\xA9", "x"), "xx");
  EXPECT_EQ(Regex(".", "gu").replace("\xC3\xA9", "x"), "x");
}

TEST(Regex, MatchSubLooksOnlyInsideTheWindow) {
  Regex r("\\d+");
  // Start 2 skips "12", yet the reported position 4 still counts from the start of the whole
  // subject, not of the window.
  ASSERT_TRUE(r.matchSub("12ab345", 2));
  EXPECT_EQ(r.matched(0), "345");
  EXPECT_EQ(r.matchedPos()->pos, 4u);
  // The window of three bytes is "ab3", so the greedy digits stop at its end and "45" stays
  // unseen.
  ASSERT_TRUE(r.matchSub("12ab345", 2, 3));
  EXPECT_EQ(r.matched(0), "3");
  EXPECT_FALSE(r.matchSub("12ab345", 2, 2));
  EXPECT_FALSE(r.matchSub("12", 5));
}

TEST(Regex, ReplaceFirstOrAllWithGroupReferences) {
  EXPECT_EQ(Regex("o").replace("foo boo", "0"), "f0o boo");
  EXPECT_EQ(Regex("o", "g").replace("foo boo", "0"), "f00 b00");
  EXPECT_EQ(Regex("(\\w+)@(\\w+)", "g").replace("a@b c@d", "$2 at $1"), "b at a d at c");
  // "$$" inserts one literal dollar, and a last "$" with no digit after it is kept as it stands.
  EXPECT_EQ(Regex("x").replace("axb", "$$1$"), "a$1$b");
  EXPECT_EQ(Regex("a(z)?").replace("ab", "[$1]"), "[]b");  // an unset group inserts nothing
  EXPECT_EQ(Regex("x*", "g").replace("abc", "-"), "-a-b-c");  // empty matches never stall
}

TEST(Regex, EscapeAndWildcardSearchOfTheLibraryWindow) {
  // Typed text: every metacharacter literal, then each escaped star turned into ".*".
  Regex special("([\\.\\[\\]\\{\\}\\(\\)\\*\\+\\?\\^\\$\\|\\\\])", "g");
  // The replacement is a backslash followed by group 1; the backslash has no special meaning
  // there, so "+" becomes "\+".
  std::string escaped = special.replace("c++ *boss.", "\\$1");
  EXPECT_EQ(escaped, "c\\+\\+ \\*boss\\.");
  std::string pattern = Regex("(\\\\\\*)", "g").replace(escaped, ".*");
  EXPECT_EQ(pattern, "c\\+\\+ .*boss\\.");
  Regex search(pattern, "i");
  EXPECT_TRUE(search.match("My C++ Big BOSS."));
  EXPECT_FALSE(search.match("c++ boss!"));
  EXPECT_TRUE(Regex(Regex::escape("a.b(c)")).match("xa.b(c)"));
  EXPECT_FALSE(Regex(Regex::escape("a.b")).match("axb"));
}

TEST(Regex, SplitAndMap) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Regex(",\\s*", "g").split("a, b,c"), (V{"a", "b", "c"}));
  EXPECT_EQ(Regex(",").split("a,b,c"), (V{"a", "b,c"}));
  EXPECT_EQ(Regex(",", "g").split(",a,"), (V{"", "a", ""}));
  EXPECT_EQ(Regex(";", "g").split("abc"), (V{"abc"}));

  Regex digits("\\d+", "g");
  std::string doubled = digits.map("a1b22c", [](const Regex& r) {
    return std::to_string(std::stoi(*r.matched(0)) * 2) + "@" + std::to_string(r.matchedPos()->pos);
  });
  // Positions refer to the original subject, not to the growing output: "22" starts at offset 3 of
  // "a1b22c".
  EXPECT_EQ(doubled, "a2@1b44@3c");
  Regex first("\\d");
  EXPECT_EQ(first.map("1 2", [](const Regex&) { return std::string("#"); }), "# 2");
}

TEST(Regex, BadPatternIsTracedAndNeverMatches) {
  TraceCapture cap;
  Regex bad("(unclosed", "g");
  EXPECT_FALSE(bad.valid());
  EXPECT_TRUE(cap.contains("bad regular expression"));
  EXPECT_FALSE(bad.errorText().empty());
  EXPECT_FALSE(bad.match("(unclosed"));
  EXPECT_EQ(bad.matched(0), std::nullopt);
  EXPECT_EQ(bad.replace("text", "x"), "text");
  EXPECT_EQ(bad.split("a,b"), (std::vector<std::string>{"a,b"}));
}

TEST(Regex, RunawayBacktrackingStopsAtTheLimit) {
  TraceCapture cap;
  Regex r("(a+)+$");
  // The nested repeats can divide 40 letters in about 2^39 ways before the final "b" rules them
  // all out, so only a limit ends the search.
  std::string subject(40, 'a');
  subject.push_back('b');
  EXPECT_FALSE(r.match(subject));
  EXPECT_TRUE(cap.contains("match failed"));
}

TEST(Regex, CopiesShareCodeButNotMatchState) {
  Regex a("(\\d)");
  ASSERT_TRUE(a.match("x1"));
  // The copy is taken after a match, so the later match on b would change a's groups if the two
  // shared them.
  Regex b = a;
  ASSERT_TRUE(b.match("y2"));
  EXPECT_EQ(a.matched(1), "1");
  EXPECT_EQ(b.matched(1), "2");
}
