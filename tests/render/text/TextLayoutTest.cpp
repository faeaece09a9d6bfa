// Layout of text fields, checked against the font's own (FreeType) metrics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/Trace.hpp"
#include "platform/text/Font.hpp"
#include "platform/text/TextField.hpp"

using namespace platform::text;

namespace {

// The space between the box and its text on each side. A box of width 150 has 150 - 2 * 2 = 146
// for its lines, and the first line starts at y 2.
constexpr double kGutter = 2;

// Uses EXPECT because ASSERT can't be used in a function that returns a value. Callers that must
// stop on a missing font assert it themselves.
FontPtr sans() {
  auto f = Font::getDefault();
  EXPECT_TRUE(f && f->isLoaded());
  return f;
}

// The plain sum of advances, without kerning or letter spacing, as the reference for measured
// widths. Each byte is taken as one code point, so the text must be ASCII.
double advanceOf(const Font& f, const std::string& ascii, double size) {
  double w = 0;
  for (char c : ascii) w += f.advance(static_cast<unsigned char>(c), size);
  return w;
}

// The format is set as the default before there is any text, so texts given later take the size.
// Multiline is on even without wrapping, so that line breaks in a text count. The height is left
// at its default.
std::shared_ptr<TextField> field(double size, double width, bool wrap) {
  auto tf = std::make_shared<TextField>();
  TextFormat fmt;
  fmt.size = size;
  tf->set_defaultTextFormat(fmt);
  tf->set_width(width);
  tf->set_wordWrap(wrap);
  tf->set_multiline(true);
  return tf;
}

}  // namespace

TEST(TextFontTest, DefaultFaceIsTheShippedDejaVuAndUnknownNamesFallBackToIt) {
  auto f = sans();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->get_fontName(), "DejaVu Sans");
  EXPECT_EQ(f->get_fontStyle(), FontStyle::REGULAR);
  // The handles are compared, so each name must give the very same font object, not a second load
  // of the same face.
  for (const char* name : {"_sans", "Arial", "D-DIN", "Whitney-Book", ""}) EXPECT_EQ(Font::resolve(name, false, false), f) << name;
  // A bold request takes the shipped bold face rather than emboldening the regular one.
  auto bold = Font::resolve("Arial", true, false);
  ASSERT_TRUE(bold);
  EXPECT_EQ(bold->get_fontStyle(), FontStyle::BOLD);
  // Metrics are the face's own, scaled linearly.
  EXPECT_GT(f->unitsPerEm(), 0);
  EXPECT_DOUBLE_EQ(f->ascent(20), f->ascender() * 20.0 / f->unitsPerEm());
  // Exactly three times the advance at three times the size: no rounding to whole pixels happens
  // at either size, and the sums in the tests below rely on that.
  EXPECT_DOUBLE_EQ(f->advance(U'M', 30), 3 * f->advance(U'M', 10));
  EXPECT_TRUE(f->hasGlyphs("Größe €"));
}

TEST(TextFontTest, RegisteringByNameAndBadBytes) {
  auto f = sans();
  ASSERT_TRUE(f);
  platform::system::TraceCapture cap;
  // Bytes that are no font give null and a trace with the name, and the name stays unknown
  // afterwards.
  EXPECT_EQ(Font::registerFont("Broken", platform::system::Bytes{1, 2, 3, 4}), nullptr);
  EXPECT_TRUE(cap.contains("Broken"));
  EXPECT_EQ(Font::find("Broken"), nullptr);

  auto bytesFont = Font::fromFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
  ASSERT_TRUE(bytesFont);
  // Nothing here takes the name out again, so it stays for tests that run later in the process. A
  // test that needs an unknown name must pick another one.
  Font::registerFont("Product Face", bytesFont);
  EXPECT_EQ(Font::find("product face"), bytesFont);  // names are case-insensitive
  EXPECT_EQ(Font::resolve("Product Face", false, false), bytesFont);
  auto listed = Font::enumerateFonts(false);
  EXPECT_NE(std::find(listed.begin(), listed.end(), bytesFont), listed.end());
  EXPECT_EQ(Font::enumerateFonts(true), listed);

  cap.clear();
  // A missing asset gives the default font and a trace, unlike the null for bad bytes above. The
  // capture is cleared first so that the trace can only come from this call.
  EXPECT_EQ(Font::fromAsset("assets/NoSuchFont.ttf"), Font::getDefault());
  EXPECT_TRUE(cap.contains("NoSuchFont"));
}

TEST(TextLayoutTest, SingleLineWidthIsTheSumOfAdvancesAndHeightIsAscentPlusDescent) {
  auto f = sans();
  auto tf = field(20, 400, false);
  tf->set_text("Hello, World");
  EXPECT_EQ(tf->get_numLines(), 1);
  // The sum has no kerning in it, so kerning is off unless a format asks for it.
  EXPECT_NEAR(tf->get_textWidth(), advanceOf(*f, "Hello, World", 20), 1e-9);
  EXPECT_NEAR(tf->get_textHeight(), f->ascent(20) + f->descent(20), 1e-9);

  // Letter spacing adds after every character; kerning, when the face has it, moves pairs.
  TextFormat spaced;
  spaced.letterSpacing = 3;
  tf->setTextFormat(spaced);
  // Twelve characters give twelve spacings, so the last one has space after it too. The format
  // leaves its size unset, and the text keeps size 20.
  EXPECT_NEAR(tf->get_textWidth(), advanceOf(*f, "Hello, World", 20) + 12 * 3, 1e-9);

  tf->set_text("AVAV");
  TextFormat kern;
  kern.kerning = true;
  tf->setTextFormat(kern);
  // "AVAV" has the pairs AV, VA and AV. No letter spacing is added here: the new text starts from
  // the default format, not from the one put on the old text.
  double k = f->kerning(U'A', U'V', 20) * 2 + f->kerning(U'V', U'A', 20);
  EXPECT_NEAR(tf->get_textWidth(), advanceOf(*f, "AVAV", 20) + k, 1e-9);
}

// Repeats the wrapping in its simplest form and compares line by line. A change to how the layout
// breaks lines must keep to this greedy rule: take words while they fit, then start a new line.
TEST(TextLayoutTest, WordWrapBreaksAtSpacesAsAGreedyFitOfTheAdvances) {
  auto f = sans();
  const std::string text = "The quick brown fox jumps over the lazy dog and keeps running";
  const double size = 18, width = 150;
  auto tf = field(size, width, true);
  tf->set_text(text);

  // The expected lines, fitted word by word into the box less its gutters.
  std::vector<std::string> words;
  for (std::size_t p = 0; p < text.size();) {
    std::size_t q = text.find(' ', p);
    // The last word has no space after it. Its end becomes the end of the text, p then passes the
    // size, and the loop stops.
    if (q == std::string::npos) q = text.size();
    words.push_back(text.substr(p, q - p));
    p = q + 1;
  }
  std::vector<std::string> expected;
  std::string line;
  for (const auto& w : words) {
    std::string candidate = line.empty() ? w : line + " " + w;
    // The width counts the candidate without a trailing space, and a line of exactly 146 still
    // fits. The check for an empty line lets a single word in whatever its width.
    if (!line.empty() && advanceOf(*f, candidate, size) > width - 2 * kGutter) {
      expected.push_back(line);
      line = w;
    } else {
      line = candidate;
    }
  }
  expected.push_back(line);
  // Makes sure the text really wraps; with one line the comparisons below would prove little.
  ASSERT_GE(expected.size(), 3u);

  ASSERT_EQ(tf->get_numLines(), static_cast<int>(expected.size()));
  double widest = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    std::string shown = tf->getLineText(static_cast<int>(i));
    // The space at a break stays on the line before, but takes no width.
    if (i + 1 < expected.size()) {
      EXPECT_EQ(shown, expected[i] + " ");
    } else {
      EXPECT_EQ(shown, expected[i]);
    }
    widest = std::max(widest, advanceOf(*f, expected[i], size));
    // The metrics leave out the space that getLineText still shows at a break. Alignment and the
    // overall width would otherwise be off by one space.
    EXPECT_NEAR(tf->getLineMetrics(static_cast<int>(i)).width, advanceOf(*f, expected[i], size), 1e-9);
  }
  EXPECT_NEAR(tf->get_textWidth(), widest, 1e-9);
  // Lines stack with nothing between them, so the height is the line count times ascent plus
  // descent.
  EXPECT_NEAR(tf->get_textHeight(), expected.size() * (f->ascent(size) + f->descent(size)), 1e-9);
}

TEST(TextLayoutTest, LongWordsBreakBetweenCharactersAndExplicitBreaksAlwaysCount) {
  auto tf = field(20, 40, true);
  tf->set_text("WWWWWWWW");
  EXPECT_GT(tf->get_numLines(), 2);
  // Only 36 pixels are left for the letters. A line must take at least one character even when
  // that is too wide, or the layout would never get to the end of the text.
  for (int i = 0; i < tf->get_numLines(); ++i) EXPECT_GE(tf->getLineLength(i), 1);

  // "\n", "\r" and "\r\n" each end a line, wrapped or not; a trailing break starts an empty line.
  auto plain = field(12, 400, false);
  plain->set_text("a\nb\rc\r\nd\n");
  // The lines start at 0, 2, 4, 7 and 9. The last start is the end of the text, which gives the
  // empty fifth line.
  EXPECT_EQ(plain->get_numLines(), 5);
  EXPECT_EQ(plain->getLineText(2), "c");
  EXPECT_EQ(plain->getLineLength(2), 3);  // its "\r\n" included
  EXPECT_EQ(plain->getLineText(4), "");
  EXPECT_EQ(plain->getLineOffset(3), 7);
}

TEST(TextLayoutTest, CharacterAndLineLookups) {
  auto tf = field(12, 400, false);
  tf->set_text("ab\ncde\nf");
  struct Case {
    int charIndex;
    int line;
  } cases[] = {{0, 0}, {2, 0}, {3, 1}, {6, 1}, {7, 2}, {8, 2}, {9, -1}, {-1, -1}};
  for (const auto& c : cases) EXPECT_EQ(tf->getLineIndexOfChar(c.charIndex), c.line) << c.charIndex;

  auto m = tf->getLineMetrics(1);
  // The middle of the second line: past the gutter and the whole first line, then half of its own
  // height.
  double y = kGutter + tf->getLineMetrics(0).height + m.height / 2;
  auto box = tf->getCharBoundaries(4);
  ASSERT_TRUE(box);
  EXPECT_EQ(tf->getCharIndexAtPoint(box->x + box->width / 2, y), 4);
  EXPECT_EQ(tf->getCharIndexAtPoint(300, y), -1);  // right of the line's text
  EXPECT_EQ(tf->getCharIndexAtPoint(10, -5), -1);
  // The break has a line but no box, so callers have to check the result before using it.
  EXPECT_FALSE(tf->getCharBoundaries(2));  // the line break
}

TEST(TextLayoutTest, AlignmentMarginsAndIndent) {
  auto f = sans();
  auto tf = field(20, 300, false);
  tf->set_text("Hi\nthere");
  double w0 = advanceOf(*f, "Hi", 20);
  struct Case {
    TextFormatAlign align;
    // The expected start is rounded to a whole pixel. If "Hi" were 20.4 wide, centring in 296
    // would give 137.8, rounded to 138, and with the gutter 140.
    double x;
  } cases[] = {{TextFormatAlign::LEFT, kGutter},
               {TextFormatAlign::CENTER, kGutter + std::round((300 - 2 * kGutter - w0) / 2)},
               {TextFormatAlign::RIGHT, kGutter + std::round(300 - 2 * kGutter - w0)}};
  for (const auto& c : cases) {
    TextFormat fmt;
    fmt.align = c.align;
    // The range covers only the "H", yet the whole line moves, while the second paragraph stays at
    // the left.
    tf->setTextFormat(fmt, 0, 1);  // paragraph fields reach the whole first paragraph only
    EXPECT_NEAR(tf->getLineMetrics(0).x, c.x, 1e-9);
    EXPECT_NEAR(tf->getLineMetrics(1).x, kGutter, 1e-9);
  }
  TextFormat margins;
  // The loop ends with the first paragraph aligned right, so the left alignment has to be set
  // again before the margin can be measured.
  margins.align = TextFormatAlign::LEFT;
  margins.leftMargin = 10;
  margins.indent = 5;
  tf->setTextFormat(margins);
  // Left margin and indent add up on a paragraph's first line: 10 + 5.
  EXPECT_NEAR(tf->getLineMetrics(0).x, kGutter + 15, 1e-9);
}

TEST(TextLayoutTest, AutoSizeFitsTheBoxAndKeepsTheAnchoredEdge) {
  auto f = sans();
  struct Case {
    TextFieldAutoSize mode;
    double expectedX;  // the field starts at x 100, 100 wide
  };
  auto tf0 = field(20, 100, false);
  tf0->set_text("Autosized text");
  double w = tf0->get_textWidth() + 2 * kGutter;
  // With a fitted width of 140, RIGHT gives x 60 and keeps the right edge at 200, CENTER gives 80
  // and keeps the middle at 150, and LEFT stays at 100.
  Case cases[] = {{TextFieldAutoSize::NONE, 100},
                  {TextFieldAutoSize::LEFT, 100},
                  {TextFieldAutoSize::RIGHT, 100 - (w - 100)},
                  {TextFieldAutoSize::CENTER, 100 - (w - 100) / 2}};
  for (const auto& c : cases) {
    auto tf = field(20, 100, false);
    tf->set_x(100);
    tf->set_text("Autosized text");
    tf->set_autoSize(c.mode);
    // Settled by the change itself: the first thing read is already the moved box.
    EXPECT_NEAR(tf->get_x(), c.expectedX, 1e-9);
    if (c.mode == TextFieldAutoSize::NONE) {
      EXPECT_DOUBLE_EQ(tf->get_width(), 100);
      EXPECT_DOUBLE_EQ(tf->get_height(), 100);
    } else {
      EXPECT_NEAR(tf->get_width(), w, 1e-9);
      EXPECT_NEAR(tf->get_height(), f->ascent(20) + f->descent(20) + 2 * kGutter, 1e-9);
    }
    // Read again because asking for the width and height must not move the box a second time.
    EXPECT_NEAR(tf->get_x(), c.expectedX, 1e-9);
  }
  // An empty auto-sized field keeps one line's height; its text measures nothing.
  auto empty = field(20, 100, false);
  empty->set_autoSize(TextFieldAutoSize::LEFT);
  EXPECT_EQ(empty->get_numLines(), 1);
  // The measured text is zero high while the box keeps a line's height, so the box can't be worked
  // out from get_textHeight alone.
  EXPECT_DOUBLE_EQ(empty->get_textHeight(), 0);
  EXPECT_NEAR(empty->get_width(), 2 * kGutter, 1e-9);
  EXPECT_NEAR(empty->get_height(), f->ascent(20) + f->descent(20) + 2 * kGutter, 1e-9);
}

// Grouped changes must end in the same state as single ones. The steps depend on each other: the
// bold range changes widths, the width and the wrapping change the lines, and the automatic size
// then sets the box and its x.
TEST(TextLayoutTest, ChangesMadeAtOnceSettleAsTheSameChangesOneByOne) {
  const auto apply = [](TextField& tf) {
    tf.set_x(100);
    tf.set_text("one two three four five six seven");
    TextFormat bold;
    bold.bold = true;
    tf.setTextFormat(bold, 4, 7);
    tf.set_width(90);
    tf.set_wordWrap(true);
    tf.set_autoSize(TextFieldAutoSize::CENTER);
    tf.set_textColor(0x336699);
  };
  auto oneByOne = field(16, 200, false);
  apply(*oneByOne);
  auto atOnce = field(16, 200, false);
  // Nested on purpose: the end of the inner group must not upset the result of the outer one.
  atOnce->changeAtOnce([&] { atOnce->changeAtOnce([&] { apply(*atOnce); }); });
  // Guards the test itself: with a single line the wrapping would not be tested.
  EXPECT_GT(oneByOne->get_numLines(), 1);
  EXPECT_EQ(atOnce->get_numLines(), oneByOne->get_numLines());
  for (int i = 0; i < oneByOne->get_numLines(); ++i) EXPECT_EQ(atOnce->getLineText(i), oneByOne->getLineText(i));
  EXPECT_DOUBLE_EQ(atOnce->get_x(), oneByOne->get_x());
  EXPECT_DOUBLE_EQ(atOnce->get_width(), oneByOne->get_width());
  EXPECT_DOUBLE_EQ(atOnce->get_height(), oneByOne->get_height());
  EXPECT_DOUBLE_EQ(atOnce->get_textWidth(), oneByOne->get_textWidth());
}

// A change of the box alone keeps the lines unless they wrap: each field below ends as a fresh field given the
// same box first and the text after, and a font registered after the text was laid out takes its place at the
// next change of the box.
TEST(TextLayoutTest, AFieldWhoseBoxChangesSettlesAsAFieldLaidOutInThatBox) {
  const std::string text = "one two three four five six seven";
  struct Case {
    const char* name;
    bool wrap;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*box)(TextField&);
  } cases[] = {
      {"narrower", false, [](TextField& tf) { tf.set_width(90); }},
      {"narrower, wrapped", true, [](TextField& tf) { tf.set_width(90); }},
      {"lower", false, [](TextField& tf) { tf.set_height(20); }},
      {"auto-sized", false, [](TextField& tf) { tf.set_autoSize(TextFieldAutoSize::CENTER); }},
      {"auto-sized, wrapped", true, [](TextField& tf) { tf.set_autoSize(TextFieldAutoSize::RIGHT); }},
  };
  TextFormat centred;
  centred.align = TextFormatAlign::CENTER;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto changed = field(16, 300, c.wrap);
    changed->set_text(text);
    changed->setTextFormat(centred);
    changed->set_scrollV(2);
    // The order is the point of the test: here the box changes after the text is laid out, while
    // the fresh field below has its box first and lays the text out once.
    c.box(*changed);
    auto fresh = field(16, 300, c.wrap);
    c.box(*fresh);
    fresh->set_text(text);
    fresh->setTextFormat(centred);
    fresh->set_scrollV(2);
    // Stops here on a difference, since the loop asks both fields for the same line numbers.
    ASSERT_EQ(changed->get_numLines(), fresh->get_numLines());
    for (int i = 0; i < fresh->get_numLines(); ++i) {
      EXPECT_EQ(changed->getLineText(i), fresh->getLineText(i));
      EXPECT_DOUBLE_EQ(changed->getLineMetrics(i).x, fresh->getLineMetrics(i).x);
    }
    EXPECT_DOUBLE_EQ(changed->get_width(), fresh->get_width());
    EXPECT_DOUBLE_EQ(changed->get_height(), fresh->get_height());
    EXPECT_EQ(changed->get_scrollV(), fresh->get_scrollV());
  }

  auto late = field(16, 300, false);
  TextFormat face;
  face.font = "Late Face";
  late->setTextFormat(face);
  late->set_defaultTextFormat(face);
  late->set_text("iiii");
  // The name is not registered yet, so the text is measured with the default face.
  EXPECT_NEAR(late->get_textWidth(), advanceOf(*sans(), "iiii", 16), 1e-9);
  auto mono = Font::fromFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
  ASSERT_TRUE(mono);
  Font::registerFont("Late Face", mono);
  late->set_width(200);
  // This field doesn't wrap, so its lines could be kept on a change of width; the new font must be
  // noticed all the same. The letter "i" tells the faces apart, being narrow in the default one
  // and a full cell wide in the monospaced one.
  EXPECT_NEAR(late->get_textWidth(), advanceOf(*mono, "iiii", 16), 1e-9);
}

// A field keeps its characters' and lines' storage from one text to the next: each text it is given is laid
// out as a fresh field lays it out, shorter, longer, of the same length, over fewer lines, after formatted text.
TEST(TextLayoutTest, AFieldGivenTextAfterTextLaysEachOutAsAFreshFieldDoes) {
  auto reused = field(16, 300, false);
  reused->set_text("one\ntwo words\nthree");
  TextFormat bold;
  bold.bold = true;
  reused->setTextFormat(bold, 0, 3);
  // The order matters as much as the texts, since each one follows on the storage of the one
  // before: fewer characters, more, equally many with another digit, more lines, then nothing at
  // all, and bytes that are not valid UTF-8.
  for (const std::string text : {"item 10", "item 1", "item 100", "item 200", "a\nbb\nccc", "x", "", "bad \xff\xfe utf",
                                 "one\ntwo words\nthree", "item 10"}) {
    SCOPED_TRACE("\"" + text + "\"");
    reused->set_text(text);
    auto fresh = field(16, 300, false);
    fresh->set_text(text);
    EXPECT_EQ(reused->get_text(), fresh->get_text());
    // The bold put on the first text must not stay on characters that reuse its storage.
    EXPECT_EQ(reused->getTextFormat().bold, fresh->getTextFormat().bold);
    ASSERT_EQ(reused->get_numLines(), fresh->get_numLines());
    for (int i = 0; i < fresh->get_numLines(); ++i) EXPECT_EQ(reused->getLineText(i), fresh->getLineText(i));
    EXPECT_DOUBLE_EQ(reused->get_textWidth(), fresh->get_textWidth());
    EXPECT_DOUBLE_EQ(reused->get_textHeight(), fresh->get_textHeight());
    for (int i = 0; i < fresh->get_length(); ++i) {
      const auto a = reused->getCharBoundaries(i), b = fresh->getCharBoundaries(i);
      // Whether there is a box at all is compared first, because a line break has none; only then
      // can the values be read.
      ASSERT_EQ(a.has_value(), b.has_value()) << "character " << i;
      if (a) {
        EXPECT_EQ(*a, *b) << "character " << i;
      }
    }
  }
}

TEST(TextLayoutTest, VerticalScrollingCountsWholeLines) {
  auto f = sans();
  auto tf = field(12, 200, false);
  std::string text;
  // No break after the last number, as that would add an empty 31st line.
  for (int i = 1; i <= 30; ++i) text += std::to_string(i) + (i < 30 ? "\n" : "");
  tf->set_text(text);
  double lineH = f->ascent(12) + f->descent(12);
  tf->set_height(10 * lineH + 2 * kGutter);
  EXPECT_EQ(tf->get_numLines(), 30);
  // Scroll positions count from 1. Ten lines fit, so the last useful top line is 30 - 10 + 1 = 21,
  // and at position 1 the bottom line is 10.
  EXPECT_EQ(tf->get_maxScrollV(), 21);
  EXPECT_EQ(tf->get_scrollV(), 1);
  EXPECT_EQ(tf->get_bottomScrollV(), 10);
  tf->set_scrollV(50);
  // A position outside 1 to 21 is moved to the nearer end instead of being refused: 50 becomes 21,
  // and -3 becomes 1.
  EXPECT_EQ(tf->get_scrollV(), 21);
  EXPECT_EQ(tf->get_bottomScrollV(), 30);
  tf->set_scrollV(-3);
  EXPECT_EQ(tf->get_scrollV(), 1);
  // Shortening the text pulls the scroll position back.
  tf->set_scrollV(21);
  tf->set_text("one\ntwo");
  EXPECT_EQ(tf->get_maxScrollV(), 1);
  // The position was 21 and no scroll call followed; setting the text brings it into the new
  // range.
  EXPECT_EQ(tf->get_scrollV(), 1);
}

TEST(TextLayoutTest, PasswordFieldsMeasureStars) {
  auto f = sans();
  auto tf = field(16, 300, false);
  tf->set_text("secret");
  tf->set_displayAsPassword(true);
  EXPECT_EQ(tf->get_text(), "secret");
  // The layout measures one star for each character, while get_text still returns the real text.
  EXPECT_NEAR(tf->get_textWidth(), 6 * f->advance(U'*', 16), 1e-9);
}
