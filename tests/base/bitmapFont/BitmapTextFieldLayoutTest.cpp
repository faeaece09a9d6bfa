/*
 * Checks how the bitmap text field turns a text into lines, measures them, and decides what a
 * changed setting makes it redo. Most fields use the font in which each glyph and the space
 * advance by 10, so a line's width is ten times its characters. Settings raise pending flags, and
 * a draw consumes them at once unless updateImmediately is off; several tests switch it off to see
 * the flags or to gather changes. The measuring tests use a second font whose start offset and
 * overhanging glyph make the rounding rules visible.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/bitmapFont/BitmapTextField.hpp"
#include "base/bitmapFont/BitmapTextFieldTestFont.hpp"
#include "platform/display/TileContainer.hpp"
#include "platform/system/Trace.hpp"

using bitmapFont::BitmapTextField;
using bitmapFont::TextBorderStyle;
using namespace bitmap_text_test;

namespace bitmap_text_layout_test {

using Lines = std::vector<std::string>;

// Wrapping moves what does not fit to the next line, while cutting drops it. Which of them
// applies, and against which limit, depends on the settings made by the helpers below.
TEST(BitmapTextFieldLayout, LinesFollowBreaksWrappingAndCutting) {
  // With autoSize left on, maxWidth is the limit for wrapping by word.
  auto wordWrapAt = [](int maxWidth) { return [maxWidth](BitmapTextField& f) { f.set_maxWidth(maxWidth); }; };
  // autoSize off, wordWrap on, maxWidth 0: the word-wrap limit is 0.
  Configure limitZero = [](BitmapTextField& f) { f.set_autoSize(false); };
  // With autoSize and wordWrap both off, lines are cut at the field width less the padding on both
  // sides. The character that crosses the limit is kept: at 35, d ends at 40 and still shows. A
  // width of 55 with padding 10 gives the same limit, 55 - 20 = 35.
  auto cutAt = [](int width, int padding = 0) {
    return [=](BitmapTextField& f) {
      f.set_autoSize(false);
      f.set_wordWrap(false);
      f.set_width(width);
      f.set_padding(padding);
    };
  };
  // Here the crossing character starts the next line instead: at 35, abc takes 30 and d would
  // reach 40, so d moves down.
  auto charWrapAt = [](int width) {
    return [=](BitmapTextField& f) {
      f.set_autoSize(false);
      f.set_wrapByWord(false);
      f.set_width(width);
    };
  };
  struct Case {
    const char* name;
    std::string text;
    Configure setup;
    Lines lines;
  };
  const Case cases[] = {
      {"CR wins over LF: a CR LF pair leaves the LF on the next line", "a\r\nb", nullptr, {"a", "\nb"}},
      {"LF alone", "a\nb", nullptr, {"a", "b"}},
      {"an empty text is one empty line", "", nullptr, {""}},
      {"defaults neither wrap nor cut", "abcdefghij abcdefghij", nullptr, {"abcdefghij abcdefghij"}},
      {"50 + 10 + 50 over maxWidth 100: two lines, the space kept", "abcde abcde", wordWrapAt(100),
       {"abcde ", "abcde"}},
      {"a word wider than maxWidth stands alone, unbroken", "ab abcdefghijklmno", wordWrapAt(100),
       {"ab ", "abcdefghijklmno"}},
      {"an empty line disappears under wrapping", "a\n\nb", wordWrapAt(100), {"a", "b"}},
      {"an empty text wraps to no line", "", wordWrapAt(100), {}},
      {"padding narrows the wrap twice", "abcde abcde",
       [](BitmapTextField& f) {
         // Padding counts on both sides, which leaves 120 - 20 = 100 for a text that needs 110.
         f.set_maxWidth(120);
         f.set_padding(10);
       },
       {"abcde ", "abcde"}},
      {"letter spacing breaks 40 + 10 + 40 under 100", "abcd abcd",
       [](BitmapTextField& f) {
         // Without spacing the text takes 90 and fits. Spacing inside the words alone makes each
         // 49 wide, and 49 + 10 + 49 = 108 is over the limit.
         f.set_maxWidth(100);
         f.set_letterSpacing(3);
       },
       {"abcd ", "abcd"}},
      {"limit 0: every word alone, spaces gone, a hyphen ends its word", "well-known  fact", limitZero,
       {"well-", "known", "fact"}},
      {"limit 0: a hyphen after spaces is a piece of its own", "a -b", limitZero, {"a", "-", "b"}},
      {"limit 0: leading spaces that do not fit leave an empty line", "  a", limitZero, {"", "a"}},
      {"cut: the crossing character stays, short lines remain", "abcdef\nab", cutAt(35), {"abcd", "ab"}},
      {"cut: padding narrows the limit twice", "abcdef", cutAt(55, 10), {"abcd"}},
      {"character wrap at the field width", "abcdefg hi", charWrapAt(35), {"abc", "def", "g h", "i"}},
      {"character wrap: crossing spaces end the line and vanish", "ab   cd", charWrapAt(25), {"ab", "cd"}},
      {"character wrap counts code points, not bytes", "\xC3\xA9\xC3\xA9\xC3\xA9", charWrapAt(25),
       {"\xC3\xA9\xC3\xA9", "\xC3\xA9"}},
      {"multiLine off keeps the first wrapped line", "abcde abcde",
       [](BitmapTextField& f) {
         // Wrapping happens first and the lines after the first are dropped, so the rest of the
         // text is lost rather than joined on.
         f.set_maxWidth(100);
         f.set_multiLine(false);
       },
       {"abcde "}},
      {"multiLine off with nothing wrapped: one empty line", "",
       [](BitmapTextField& f) {
         // Wrapping an empty text gives no line at all, but with multiLine off one empty line is
         // put in its place.
         f.set_maxWidth(100);
         f.set_multiLine(false);
       },
       {""}},
      {"upper case: ASCII and Latin-1 letters", "h\xC3\xA9llo \xC3\xBF-x\xC3\xB7",
       [](BitmapTextField& f) { f.set_autoUpperCase(true); }, {"H\xC3\x89LLO \xC5\xB8-X\xC3\xB7"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::system::TraceCapture quiet;  // missing glyphs are traced
    auto field = fieldWith(c.text, c.setup);
    EXPECT_EQ(field->_lines, c.lines);
    EXPECT_EQ(field->numLines(), static_cast<int>(c.lines.size()));
  }
}

// Character wrapping uses the field width, which autoSize sets only when drawing. The new text is
// therefore broken at the 40 left by "abcd", four characters to a line.
TEST(BitmapTextFieldLayout, CharacterWrapWithAutoSizeBreaksAtTheWidthOfThePreviousDrawing) {
  auto field = fieldWith("abcd", nullptr);
  ASSERT_EQ(field->_fieldWidth, 40);  // autoSize: the measured width
  // Holding updates back gathers the three changes into one draw, which still finds the earlier
  // width.
  field->set_updateImmediately(false);
  field->set_wrapByWord(false);
  field->set_maxWidth(1000);  // switches wrapping on, but character wrapping ignores it
  field->set_text("abcdefgh");
  field->set_updateImmediately(true);
  EXPECT_EQ(field->_lines, (Lines{"abcd", "efgh"}));
}

// 'a': advance 5 over a 4 wide image; 'w': advance 10, but its image (12 wide at offset 1) reaches 13.
std::shared_ptr<bitmapFont::BitmapFont> measureFont() {
  // The minOffsetX of -3 makes every measured line start with 3, scaled by the size; the expected
  // widths below begin with that term.
  return makeFont("measure", {{'a', 4, 6, 0, 0, 5}, {'w', 12, 6, 1, 0, 10}}, 8, 3, -3);
}

// Each part is scaled and rounded up before it is added: at 1.5 two a's give 8 + 8, not ceil(15).
// A space gives ceil(4.5) = 5 and a tab four of those, 20.
TEST(BitmapTextFieldLayout, MeasuringRoundsEveryCharacterUp) {
  struct Case {
    const char* name;
    std::string text;
    double size;
    int letterSpacing;
    double width;
  };
  const Case cases[] = {
      {"an empty text measures the start offset", "", 1.5, 0, 5},       // ceil(3 × 1.5)
      {"each character rounded up", "aa", 1.5, 0, 5 + 8 + 8},           // ceil(7.5) twice
      {"letter spacing once between two characters", "aa", 1, 3, 3 + 5 + 5 + 3},
      {"the last image reaching past its advance", "w", 1, 0, 3 + 13},  // max(10, 1 + 12)
      {"space and tab from the rounded space", " \t", 1.5, 0, 5 + 5 + 20},
      {"a code without a glyph is 0 wide", "\n", 1, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::system::TraceCapture quiet;
    auto field = fieldWith(
        "",
        [&](BitmapTextField& f) {
          // The field itself stays empty, as getStringWidth takes its text as an argument and uses
          // only the field's font and settings.
          f.set_size(c.size);
          f.set_letterSpacing(c.letterSpacing);
        },
        measureFont());
    EXPECT_DOUBLE_EQ(field->getStringWidth(c.text), c.width);
  }
}

TEST(BitmapTextFieldLayout, LineWidthsHeightsAndTheFieldSize) {
  auto field = fieldWith("aa\nwaaa\nw", [](BitmapTextField& f) {
    f.set_lineSpacing(2);
    f.set_padding(4);
  }, measureFont());
  // An index before the first line or past the last gives 0, so callers need no range check of
  // their own.
  EXPECT_DOUBLE_EQ(field->getLineWidth(-1), 0);
  EXPECT_DOUBLE_EQ(field->getLineWidth(field->numLines()), 0);
  EXPECT_DOUBLE_EQ(field->textWidth(), 3 + 10 + 15);
  // The lines are 3 + 5 + 5, 3 + 10 + 15 and 3 + 13. The overhang of w counts only where w ends
  // the line, and padding is not included.
  EXPECT_EQ(field->_linesWidth, (std::vector<double>{13, 28, 16}));
  EXPECT_DOUBLE_EQ(field->lineHeight(), 8);
  // Line spacing lies between lines only, so it is taken off once after the last: 3 × 10 - 2 = 28.
  EXPECT_DOUBLE_EQ(field->textHeight(), 3 * (8 + 2) - 2);
  // The box is the widest line, 28, plus the padding of 4 on both sides, which gives 36.
  EXPECT_EQ(field->_fieldWidth, 28 + 8);
  EXPECT_EQ(field->_fieldHeight, 28 + 8);

  platform::system::TraceCapture traces;
  // The break at CR leaves the LF at the head of the second line, where it is looked up as a
  // character. This font has no b either, but the LF, code 10, comes first.
  field->set_text("a\r\nb");
  ASSERT_FALSE(traces.records().empty());
  EXPECT_EQ(traces.records().front().message, "ERROR - missing glyph:10");
}

TEST(BitmapTextFieldLayout, SettersNormaliseTheirValues) {
  // autoSize off: with it on the next drawing sets the width to the text's again.
  auto field = fieldWith("a", [](BitmapTextField& f) { f.set_autoSize(false); });
  // Values below 1 are ignored and the start value 4 stays, whereas a negative size becomes
  // positive and the border quality is held between 0 and 1.
  field->set_numSpacesInTab(0);
  field->set_numSpacesInTab(-3);
  EXPECT_EQ(field->numSpacesInTab, 4);
  field->set_size(-2);
  EXPECT_EQ(field->size, 2);
  field->set_borderQuality(5);
  EXPECT_EQ(field->borderQuality, 1);
  field->set_borderQuality(-1);
  EXPECT_EQ(field->borderQuality, 0);

  struct WidthCase {
    double value;
    int fieldWidth;
  };
  // The width is cut to a whole number and then kept at 1 or more: 35.9 gives 35, while 0.5 and
  // -35.9 both end at 1.
  for (const auto& c : {WidthCase{35.9, 35}, WidthCase{-35.9, 1}, WidthCase{0.5, 1}}) {
    field->set_width(c.value);
    EXPECT_EQ(field->_fieldWidth, c.fieldWidth) << c.value;
  }
  EXPECT_EQ(field->get_scaleX(), 1);  // the width is the layout box, never a scale
}

// The flags tell the next draw how much to redo, so a setter that raises too few would leave old
// lines or tiles on show.
TEST(BitmapTextFieldLayout, EachSetterRaisesItsOwnFlags) {
  struct Flags {
    bool text, graphic, textGlyphs, borderGlyphs;
    bool operator==(const Flags&) const = default;
  };
  struct Case {
    const char* name;
    Configure set;
    Flags flags;
  };
  // This font has the same glyphs as the field's own but is another object, which is enough to
  // count as a change.
  auto font2 = tenFont();
  const Case cases[] = {
      {"font", [&](BitmapTextField& f) { f.set_font(font2); }, {true, false, false, true}},
      {"text", [](BitmapTextField& f) { f.set_text("b"); }, {true, false, false, false}},
      {"alignment", [](BitmapTextField& f) { f.set_alignment("right"); }, {false, true, false, false}},
      {"lineSpacing", [](BitmapTextField& f) { f.set_lineSpacing(1); }, {false, true, false, false}},
      {"letterSpacing", [](BitmapTextField& f) { f.set_letterSpacing(1); }, {true, false, false, false}},
      {"padding", [](BitmapTextField& f) { f.set_padding(1); }, {true, false, false, false}},
      {"maxWidth", [](BitmapTextField& f) { f.set_maxWidth(9); }, {true, false, true, true}},
      {"textColor", [](BitmapTextField& f) { f.set_textColor(0xFF112233); }, {false, false, true, false}},
      {"useTextColor", [](BitmapTextField& f) { f.set_useTextColor(true); }, {false, false, true, false}},
      {"borderStyle", [](BitmapTextField& f) { f.set_borderStyle(TextBorderStyle::SHADOW); },
       {false, false, false, true}},
      {"borderColor", [](BitmapTextField& f) { f.set_borderColor(0xFF112233); }, {false, false, false, true}},
      {"borderSize without a border: stored only", [](BitmapTextField& f) { f.set_borderSize(4); },
       {false, false, false, false}},
      {"borderSize with a border",
       [](BitmapTextField& f) {
         // Assigning the member directly raises no flag, so the flag seen afterwards comes from
         // set_borderSize alone.
         f.borderStyle = TextBorderStyle::OUTLINE;
         f.set_borderSize(4);
       },
       {false, true, false, false}},
      {"smoothing", [](BitmapTextField& f) { f.set_smoothing(true); }, {false, true, false, false}},
      {"width", [](BitmapTextField& f) { f.set_width(50); }, {true, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto field = fieldWith("a", nullptr);
    // With updates on, the setter would draw at once and the flags would be cleared before they
    // could be read.
    field->set_updateImmediately(false);
    c.set(*field);
    EXPECT_EQ((Flags{field->_pendingTextChange, field->_pendingGraphicChange, field->_pendingTextGlyphsChange,
                     field->_pendingBorderGlyphsChange}),
              c.flags);
  }
  auto field = fieldWith("a", nullptr);
  field->set_borderSize(4);
  EXPECT_EQ(field->borderSize, 4);
}

// Covers equal values, values that become equal once normalised, such as size -1, and null for the
// font or the text, which leaves the current one in place.
TEST(BitmapTextFieldLayout, ASetterGivenTheCurrentValueDoesNothing) {
  auto font = tenFont();
  const std::pair<const char*, Configure> setters[] = {
      {"font", [&](BitmapTextField& f) { f.set_font(font); }},
      {"font null", [](BitmapTextField& f) { f.set_font(nullptr); }},
      {"text", [](BitmapTextField& f) { f.set_text("ab"); }},
      {"text null", [](BitmapTextField& f) { f.set_text(std::nullopt); }},
      {"alignment", [](BitmapTextField& f) { f.set_alignment("left"); }},
      {"size -1 is 1", [](BitmapTextField& f) { f.set_size(-1); }},
      {"numSpacesInTab 0 is ignored", [](BitmapTextField& f) { f.set_numSpacesInTab(0); }},
      {"textColor of a new field", [](BitmapTextField& f) { f.set_textColor(0xFFFFFFFF); }},
      {"borderColor", [](BitmapTextField& f) { f.set_borderColor(0xFF000000); }},
      {"width", [](BitmapTextField& f) { f.set_width(f._fieldWidth); }},
      {"autoSize", [](BitmapTextField& f) { f.set_autoSize(true); }},
      {"updateImmediately", [](BitmapTextField& f) { f.set_updateImmediately(true); }},
  };
  for (const auto& [name, set] : setters) {
    SCOPED_TRACE(name);
    // The font is passed in because the default argument builds a new one at every call, and
    // setting that would be a real change.
    auto field = fieldWith("ab", nullptr, font);
    field->glyphTileContainer->getTileAt(0)->set_alpha(0.5);  // a redraw would make it whole again
    set(*field);
    EXPECT_EQ(field->glyphTileContainer->getTileAt(0)->get_alpha(), 0.5) << "redrawn";
    // Setting a colour equal to the start value must not create a transform, or the page's own
    // colours would be replaced.
    EXPECT_FALSE(field->textColorXform.has_value());
    EXPECT_FALSE(field->borderColorXform.has_value());
    EXPECT_EQ(field->get_text(), "ab");
  }
}

TEST(BitmapTextFieldLayout, ChangesWaitForUpdateImmediately) {
  auto field = fieldWith("ab", nullptr);
  field->set_updateImmediately(false);
  field->set_text("abc");
  field->set_alignment("right");
  // Lines and tiles stay as last drawn; only the settings have changed so far.
  EXPECT_EQ(field->_lines, Lines{"ab"});
  EXPECT_EQ(field->glyphTileContainer->get_numTiles(), 2);

  field->set_updateImmediately(true);
  EXPECT_EQ(field->_lines, Lines{"abc"});
  EXPECT_EQ(field->glyphTileContainer->get_numTiles(), 3);
  // Both waiting changes are applied together: three characters of 10, aligned right, start at
  // -30.
  EXPECT_EQ(field->glyphTileContainer->getTileAt(0)->get_x(), -30);

  field->set_updateImmediately(false);
  field->set_text("a");
  // The forced update does the layout as well as the drawing, so the new text shows with one tile.
  field->forceGraphicUpdate();  // whatever updateImmediately holds
  EXPECT_EQ(field->glyphTileContainer->get_numTiles(), 1);
}

}  // namespace bitmap_text_layout_test
