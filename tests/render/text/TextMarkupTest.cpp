// htmlText, formats over ranges and the restrict syntax.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/text/TextField.hpp"
#include "platform/text/TextRestrict.hpp"

using namespace platform::text;

// Each case loads the markup into a new field and compares only the plain text. Newlines stand
// between paragraphs and in place of each br, with none after the last paragraph. Unknown tags go
// but their contents stay, while a "<" with no closing ">" and entities that can't be decoded are
// kept as typed.
TEST(TextHtmlTest, TagsAndEntitiesBecomeTextAndFormats) {
  struct Case {
    const char* html;
    const char* text;
  } cases[] = {
      {"<b>bold</b> plain", "bold plain"},
      {"<p>a</p><p>b</p>", "a\nb"},
      {"a<br>b<br/>c", "a\nb\nc"},
      {"&lt;&amp;&gt;&quot;&apos;&#65;&#x42;", "<&>\"'AB"},
      {"&bogus; & &#xZZ;", "&bogus; & &#xZZ;"},
      {"<span class='x'>hi</span><img src='a.png'/><unknown>!</unknown>", "hi!"},
      {"a < b and c<d", "a < b and c<d"},
      {"unclosed <b", "unclosed <b"},
      {"<!-- note -->x", "x"},
      {"<font color='#00FF00'><i>é</i></font>", "é"},
      {"", ""},
  };
  for (const auto& c : cases) {
    TextField tf;
    tf.set_htmlText(c.html);
    EXPECT_EQ(tf.get_text(), c.text) << c.html;
  }
}

TEST(TextHtmlTest, FormatsFromTagsNestAndClose) {
  TextField tf;
  TextFormat base;
  base.size = 10;
  base.color = 0x111111;
  // Set before the markup so the base is known: the relative size '+4' is added to 10, which gives
  // the 14 checked below.
  tf.set_defaultTextFormat(base);
  tf.set_htmlText(
      "<p align='center'><font face='Arial' size='+4' color='#FF0000'>Big <b>bold</b></font> "
      "<u>under</u></p><p align=\"right\">x</p>");
  // Positions used below: "Big" is 0 to 2, "bold" 4 to 7, "under" 9 to 13, the newline 14 and "x"
  // 15. Range ends are exclusive.
  ASSERT_EQ(tf.get_text(), "Big bold under\nx");
  TextFormat big = tf.getTextFormat(0, 3);
  EXPECT_EQ(big.font, "Arial");
  EXPECT_EQ(big.size, 14);
  EXPECT_EQ(big.color, 0xFF0000u);
  EXPECT_EQ(big.bold, false);
  EXPECT_EQ(tf.getTextFormat(4, 8).bold, true);
  TextFormat after = tf.getTextFormat(9, 14);  // outside <font>: the base format again
  EXPECT_EQ(after.size, 10);
  EXPECT_EQ(after.color, 0x111111u);
  EXPECT_EQ(after.underline, true);
  EXPECT_EQ(tf.getTextFormat(0, 14).align, TextFormatAlign::CENTER);
  EXPECT_EQ(tf.getTextFormat(15).align, TextFormatAlign::RIGHT);
  // Fields that differ over a range read as unset.
  TextFormat mixed = tf.getTextFormat(0, 14);
  // The range holds sizes 14 and 10, and only "bold" is bold, so neither field has a single value
  // to report. The alignment checked above is the same throughout and does read back.
  EXPECT_FALSE(mixed.size.has_value());
  EXPECT_FALSE(mixed.bold.has_value());

  // What htmlText gives back reads back to the same text and formats.
  TextField copy;
  // The copy never gets the base format, so the markup itself has to carry size 10 and colour
  // 0x111111 as well as what the tags set.
  copy.set_htmlText(tf.get_htmlText());
  EXPECT_EQ(copy.get_text(), tf.get_text());
  for (int i = 0; i < tf.get_length(); ++i) EXPECT_EQ(copy.getTextFormat(i), tf.getTextFormat(i)) << i;
}

TEST(TextFormatTest, FormatsAreCopiedAndAppliedOnlyWhereSet) {
  TextField tf;
  TextFormat fmt;
  fmt.size = 20;
  fmt.color = 0x0000FF;
  tf.set_defaultTextFormat(fmt);
  fmt.size = 40;  // the field keeps its own copy
  EXPECT_EQ(tf.get_defaultTextFormat().size, 20);
  EXPECT_EQ(tf.get_defaultTextFormat().font, "_sans");  // unset fields keep their defaults

  tf.set_text("abcdef");
  TextFormat bold;
  bold.bold = true;
  // Covers "c" and "d" only; 1 and 4, just outside the range, are checked as not bold.
  tf.setTextFormat(bold, 2, 4);
  EXPECT_EQ(tf.getTextFormat(1).bold, false);
  EXPECT_EQ(tf.getTextFormat(2, 4).bold, true);
  EXPECT_EQ(tf.getTextFormat(2, 4).size, 20);  // untouched fields stay
  tf.setTextFormat(bold, 5);                   // one character
  EXPECT_EQ(tf.getTextFormat(5).bold, true);
  EXPECT_EQ(tf.getTextFormat(4).bold, false);
  tf.setTextFormat(bold, 50, 60);  // out of range: nothing
  // Recolours the present text and the default format too, which is why the colour outlives the
  // next set_text while the bold does not.
  tf.set_textColor(0x00FF00);
  EXPECT_EQ(tf.getTextFormat().color, 0x00FF00u);
  // Setting the text again resets every character to the default format.
  tf.set_text("abcdef ");
  EXPECT_EQ(tf.getTextFormat().bold, false);
  EXPECT_EQ(tf.getTextFormat().color, 0x00FF00u);
}

// A "-" between two characters makes a range, but at the start it is literal. A "^" turns from
// allowing to refusing, and a leading one starts with everything allowed. A backslash makes the
// next character literal.
TEST(TextRestrictTest, RangesExclusionAndEscapes) {
  struct Case {
    const char* spec;
    const char* allowed;
    const char* refused;
  } cases[] = {
      {"0-9", "059", "a-. "},
      {"-0123456789.", "-5.", "ae"},
      {"A-Z^Q", "AZP", "Qa"},
      {"^0-9", "aZ-", "05"},
      {"a-z^aeiou", "bz", "ae"},
      {"\\-\\^\\\\", "-^\\", "a"},
      {"z-a", "m", "A"},  // a range written backwards
      {"^", "a1", ""},
      {"", "", "a1"},
  };
  for (const auto& c : cases) {
    TextRestrict r(c.spec);
    // Going through unsigned char keeps a char with its top bit set from being sign-extended into
    // a huge code point.
    for (const char* p = c.allowed; *p; ++p) EXPECT_TRUE(r.allows(static_cast<unsigned char>(*p))) << c.spec << " " << *p;
    for (const char* p = c.refused; *p; ++p) EXPECT_FALSE(r.allows(static_cast<unsigned char>(*p))) << c.spec << " " << *p;
  }
  // é is U+00E9, between à (U+00E0) and ÿ (U+00FF), so ranges compare code points, not UTF-8
  // bytes.
  EXPECT_TRUE(TextRestrict("à-ÿ").allows(U'é'));  // not only ASCII
}

TEST(TextBadInputTest, MalformedTextFormatsAndMarkupStayContained) {
  TextField tf;
  TextFormat bad;
  bad.size = std::nan("");
  bad.leftMargin = std::numeric_limits<double>::infinity();
  bad.letterSpacing = std::nan("");
  bad.leading = -std::numeric_limits<double>::infinity();
  // As the default format, the NaN and infinite values reach every character set below, and
  // wrapping makes the line breaking work with them too.
  tf.set_defaultTextFormat(bad);
  tf.set_wordWrap(true);
  tf.set_text("ab\xff\xfe");  // two stray bytes read as two replacement characters
  EXPECT_EQ(tf.get_length(), 4);
  EXPECT_TRUE(std::isfinite(tf.get_textWidth()));
  EXPECT_TRUE(std::isfinite(tf.get_textHeight()));
  EXPECT_TRUE(std::isfinite(tf.getLineMetrics(0).x));
  EXPECT_TRUE(tf.rasterize());

  TextFormat huge;  // capped at 1000 pixels
  huge.size = 1e12;
  tf.setTextFormat(huge);
  // Without wrapping the huge glyphs can't be pushed on to further lines, so the height measured
  // is that of one line: the 1000 pixel cap plus room for ascent and descent.
  tf.set_wordWrap(false);
  EXPECT_EQ(tf.get_numLines(), 1);
  EXPECT_LE(tf.get_textHeight(), 1200);

  std::string deep;
  // Makes 40,000 nested tags that are never closed. Parsing that recursed once per tag could run
  // out of stack here.
  for (int i = 0; i < 20000; ++i) deep += "<b><font size='+1'>";
  tf.set_htmlText(deep + "x");
  EXPECT_EQ(tf.get_text(), "x");
}
