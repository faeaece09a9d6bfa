/*
 * Checks Utf8 on byte strings read as code points: validating, counting, indexing, slicing,
 * walking, encoding and ASCII-only case change. Indexes and lengths count code points, while
 * decode and forEach report byte offsets. Invalid bytes are rejected by validate but read as the
 * replacement character elsewhere.
 */
#include <gtest/gtest.h>

#include "platform/system/Utf8.hpp"

using platform::system::Utf8;

namespace {
// The four characters take 1, 2, 3 and 4 bytes, so they start at offsets 0, 1, 3 and 6 and a
// mix-up of index and offset shows.
const std::string kMixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, é, €, 😀
}

TEST(Utf8, Validate) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {kMixed, true},
      {"\xEF\xBF\xBD", true},       // a real U+FFFD
      {"\xC3", false},              // cut short
      {"\xC0\xAF", false},          // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\x80", false},              // stray continuation byte
  };
  for (const auto& [text, ok] : cases) EXPECT_EQ(Utf8::validate(text), ok) << text;
}

TEST(Utf8, CodePointAccess) {
  EXPECT_EQ(Utf8::length(kMixed), 4u);
  // The literal is split because "a" is a hex digit and would otherwise join the escape.
  EXPECT_EQ(Utf8::length("\xFF" "a"), 2u);  // an invalid byte counts once
  EXPECT_EQ(Utf8::charCodeAt(kMixed, 1), U'\u00E9');
  EXPECT_EQ(Utf8::charCodeAt(kMixed, 3), U'\U0001F600');
  EXPECT_EQ(Utf8::charCodeAt(kMixed, 4), std::nullopt);
  EXPECT_EQ(Utf8::charCodeAt("\xFF", 0), Utf8::kReplacement);
  EXPECT_EQ(Utf8::sub(kMixed, 1, 2), "\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(Utf8::sub(kMixed, 3), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8::sub(kMixed, 9), "");
  EXPECT_EQ(Utf8::sub(kMixed, 2, 100), "\xE2\x82\xAC\xF0\x9F\x98\x80");

  std::u32string seen;
  std::vector<std::size_t> offsets;
  Utf8::forEach(kMixed, [&](char32_t cp, std::size_t at) {
    seen.push_back(cp);
    offsets.push_back(at);
  });
  EXPECT_EQ(seen, U"a\u00E9\u20AC\U0001F600");
  EXPECT_EQ(offsets, (std::vector<std::size_t>{0, 1, 3, 6}));
}

TEST(Utf8, EncodeRoundTripsAndRefusesSurrogates) {
  for (char32_t cp : {U'\0', U'A', U'\u00E9', U'\u20AC', U'\U0001F600', U'\U0010FFFF'}) {
    std::string s = Utf8::encode(cp);
    std::size_t pos = 0;
    // decode moves pos past the sequence it read, so pos equal to the size shows that no byte was
    // left over, also for U+0000, which is one zero byte.
    EXPECT_EQ(Utf8::decode(s, pos), cp);
    EXPECT_EQ(pos, s.size());
  }
  EXPECT_EQ(Utf8::encode(0xD800), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf8::encode(0x110000), "\xEF\xBF\xBD");
}

TEST(Utf8, AsciiCaseLeavesOtherLettersAlone) {
  EXPECT_EQ(Utf8::toUpperAscii("hello \xC3\xA9!"), "HELLO \xC3\xA9!");
  EXPECT_EQ(Utf8::toLowerAscii("ABC\xC3\x89"), "abc\xC3\x89");
}
