// How the text and list blocks read numbers from texts, truncate numbers to positions and join lists.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "logic/data/DataText.hpp"
#include "platform/system/Trace.hpp"

namespace {

using logic::data::joinedText;
using logic::data::readDecimal;
using logic::data::truncated;
using platform::Dynamic;

TEST(TextNumbersTest, ADecimalPrefixIsReadAfterBlanksAndNothingElse) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* text;
    std::optional<double> number;
  } cases[] = {
      {"12abc", 12},
      {"  -2.5e1", -25},
      {" \t\r\n7", 7},
      {"+.5", 0.5},
      {"5.", 5},
      {"1e", 1},            // an exponent without digits is not part of the number
      {"2E+2x", 200},
      {"4294967296", 4294967296.0},  // no 32-bit wrap
      {"0x1A", 0},          // never hexadecimal: the prefix is the "0"
      {"1e999", inf},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"\v5", std::nullopt},  // only blanks, tabs, line feeds and carriage returns are skipped
      {"inf", std::nullopt},
      {"NaN", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(readDecimal(c.text), c.number) << '"' << c.text << '"';
}

TEST(TextNumbersTest, PositionsTruncateTowardZeroAndNonFiniteNumbersAreTracedAsNone) {
  platform::system::TraceCapture trace;
  EXPECT_EQ(truncated(1.9, "x"), 1);
  EXPECT_EQ(truncated(-1.9, "x"), -1);
  EXPECT_EQ(truncated(std::nullopt, "x"), std::nullopt);
  EXPECT_EQ(truncated(1e300, "x"), std::int64_t{1} << 53);
  EXPECT_EQ(truncated(-1e300, "x"), -(std::int64_t{1} << 53));
  EXPECT_TRUE(trace.messages().empty());

  EXPECT_EQ(truncated(NAN, "the char input"), std::nullopt);
  EXPECT_EQ(truncated(-INFINITY, "the char input"), std::nullopt);
  ASSERT_EQ(trace.messages().size(), 2u);
  EXPECT_TRUE(trace.contains("the char input: NaN is not a finite number, read as no number"));
  EXPECT_TRUE(trace.contains("the char input: -Infinity is not a finite number"));
}

TEST(TextNumbersTest, ListsJoinInTheirStandardFormUpToTheLongestText) {
  const auto items = Dynamic::list({1, 2.5, "a", "", Dynamic(), 1.0 / 3}).asList();
  EXPECT_EQ(joinedText(*items, "x"), "1,2.5,a,,null,0.333333333333333");
  EXPECT_EQ(joinedText(*Dynamic::list().asList(), "x"), "");

  // A list that holds one long list many times is small, but its joined text is not.
  platform::system::TraceCapture trace;
  const Dynamic longText(std::string(Dynamic::kMaxLength / 4, 'w'));
  const Dynamic inner = Dynamic::list({longText});
  const auto outer = Dynamic::list({inner, inner, inner, inner, inner}).asList();
  EXPECT_EQ(joinedText(*outer, "Text set"), std::nullopt);
  EXPECT_TRUE(trace.contains("Text set: the list joined is longer than"));
}

TEST(TextNumbersTest, SavedIntegersTakeNumbersOnly) {
  EXPECT_EQ(logic::data::savedInt(Dynamic()), std::nullopt);
  EXPECT_EQ(logic::data::savedInt(Dynamic(2.9)), 2);
  EXPECT_EQ(logic::data::savedInt(Dynamic(-1)), -1);
  for (const Dynamic& bad : {Dynamic("1"), Dynamic(true), Dynamic::list({1}), Dynamic(NAN)})
    EXPECT_THROW(logic::data::savedInt(bad), platform::dynamic::ValueError) << bad.toText();
}

TEST(TextNumbersTest, TracedTextsAreCutBeforeACharacter) {
  EXPECT_EQ(logic::data::traceable("short"), "short");
  const std::string wide = std::string(199, 'a') + "\xC3\xA9" + "tail";  // a two-byte character straddles the cut
  EXPECT_EQ(logic::data::traceable(wide), std::string(199, 'a') + "...");
  EXPECT_EQ(logic::data::traceable(std::string(300, 'b')), std::string(200, 'b') + "...");
}

}  // namespace
