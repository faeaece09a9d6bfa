/*
 * Tests the building of bitmap fonts from AngelCode XML, from XNA sheets with boxes, from
 * monospace grids and from the built-in data string. Small pages and definitions are made in
 * memory, and glyph rectangles are compared as short texts. Fonts are cached by name, and a second
 * build under the same name returns the first font, so loops that reuse a name clear the cache
 * after each case. Many cases feed in numbers, regions or steps that do not fit, and check what is
 * dropped, bounded, traced or raised.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <set>
#include <stdexcept>
#include <string>

#include "base/bitmapFont/BitmapFont.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Tileset.hpp"
#include "platform/system/Trace.hpp"

using bitmapFont::BitmapFont;
using platform::display::BitmapData;
using platform::geom::Point;
using platform::geom::Rectangle;
using platform::system::TraceCapture;

// A namespace of its own: the package's test files share unity batches.
namespace bitmapFontFormatsTest {
namespace {

// An opaque black page by default; glyph rectangles have to lie inside its 64 x 64 pixels to be
// kept.
std::shared_ptr<BitmapData> page(int width = 64, int height = 64, std::uint32_t fill = 0xFF000000) {
  return std::make_shared<BitmapData>(width, height, true, fill);
}

// Gives "x,y widthxheight" with the fractions cut off, or "none" for a character without a glyph,
// so that presence and absence go into the same table column.
std::string rectOf(const BitmapFont& font, std::int32_t code) {
  const auto* frame = font.glyph(code);
  if (!frame) return "none";
  const Rectangle& r = *frame->rect;
  return std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + " " + std::to_string(int(r.width)) + "x" +
         std::to_string(int(r.height));
}

// An AngelCode definition: `info` attributes, the common line height, then the char elements.
std::string definition(const std::string& chars, const std::string& info = R"(face="f" size="8" bold="0" italic="0")",
                       const std::string& lineHeight = "10") {
  // The info attributes go in unchanged, so a test can leave one out to provoke an error.
  return "<font><info " + info + "/><common lineHeight=\"" + lineHeight + "\"/><pages/><chars>" + chars +
         "</chars><kernings/></font>";
}

// The default argument makes a fresh page for each call. The XML document ends with this function,
// so the returned font cannot depend on it.
std::shared_ptr<BitmapFont> readAngelCode(const std::string& xml, const std::shared_ptr<BitmapData>& p = page()) {
  pugi::xml_document doc;
  // Separates a mistake in the test's own XML from a fault found by the font reader.
  EXPECT_TRUE(doc.load_string(xml.c_str())) << xml;
  return BitmapFont::fromAngelCode(p, doc);
}

// Returns the message of the error, or a text that matches none of the expected messages.
// Exceptions of other types pass through and fail the test.
std::string raisedBy(const std::string& xml) {
  try {
    readAngelCode(xml);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(nothing raised)";
}

// ---- AngelCode ----

TEST(BitmapFontAngelCodeTest, CharCodesComeFromLetterOverIdThroughTheAliasTable) {
  struct Case {
    const char* attributes;
    std::int32_t code;
  };
  // A letter beats an id, so id 65 with letter "B" gives 66. The doubly escaped "&amp;quot;"
  // reaches the reader as the text "&quot;" and is translated to 34, while "&quot;" is already the
  // quote character after XML parsing. Of "AB" the first character counts, the two bytes C3 A9 are
  // one UTF-8 character, and an id without a number gives code 0.
  const Case cases[] = {
      {R"(id="65" letter="B")", 66},       {R"(id="65")", 65},
      {R"(letter="&amp;quot;")", 34},     {R"(letter="&quot;")", 34},
      {R"(letter="&amp;amp;")", 38},      {R"(letter="&amp;gt;")", 62},
      {R"(letter="&amp;lt;")", 60},       {R"(letter="AB")", 65},
      {"letter=\"\xC3\xA9\"", 0xE9},      {R"(id="0x41")", 65},
      {R"(id=" 66px")", 66},              {R"(id="x")", 0},
  };
  for (const auto& c : cases) {
    auto font = readAngelCode(definition(std::string("<char ") + c.attributes +
                                         R"( x="1" y="2" width="3" height="4" xadvance="4"/>)"));
    // One glyph in all shows that the losing id or the second letter made no extra entry.
    EXPECT_EQ(font->glyphs.size(), 1u) << c.attributes;
    EXPECT_EQ(rectOf(*font, c.code), "1,2 3x4") << c.attributes;
    // Without this the next case would get the cached font of this one, since both use the face
    // "f".
    BitmapFont::clearFonts();
  }
}

TEST(BitmapFontAngelCodeTest, HeaderAndMetrics) {
  auto font = readAngelCode(definition(R"(
      <char letter="space" x="0" y="0" width="2" height="30" yoffset="9" xadvance="5"/>
      <char id="65" x="2" y="0" width="4" height="12" yoffset="3" xoffset="-2" xadvance="6"/>
      <char id="66" x="6" y="0" width="4" height="4" xoffset="3"/>)",
                                       R"(face="Din" size="-16" bold="1" italic="0")"));
  EXPECT_EQ(font->fontName, "Din");
  // The face name is the key in the font cache.
  EXPECT_EQ(BitmapFont::get("Din"), font);
  EXPECT_EQ(font->size, -16);
  EXPECT_TRUE(font->bold);
  EXPECT_FALSE(font->italic);
  EXPECT_EQ(font->spaceWidth, 5);
  EXPECT_EQ(font->lineHeight, 15);  // 12 + 3 over 10; the space's 30 + 9 does not count
  EXPECT_EQ(font->minOffsetX, -2);  // the positive 3 leaves it
  const auto* a = font->glyph(65);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->xoffset, -2);
  EXPECT_EQ(a->yoffset, 3);
  EXPECT_EQ(a->xadvance, 6);
  // A char without xadvance gets 0, not its width.
  EXPECT_EQ(font->glyph(66)->xadvance, 0);
  // The glyph's tile number leads to the same rectangle in the tileset.
  EXPECT_EQ(font->tileset->getRect(a->tileID), Rectangle(2, 0, 4, 12));
}

TEST(BitmapFontAngelCodeTest, FlagsAreOffOnlyForTheIntegerZero) {
  struct Case {
    const char* text;
    bool on;
  };
  // The leading integer decides: "0.9" starts with 0 and is off, while "true", "false" and the
  // empty text have no integer and are therefore on.
  const Case cases[] = {{"0", false}, {" 0", false}, {"0x0", false}, {"-0", false}, {"0.9", false},
                        {"1", true},  {"-1", true},  {"true", true}, {"false", true}, {"", true}};
  for (const auto& c : cases) {
    auto font = readAngelCode(definition("", std::string(R"(face="f" size="8" bold=")") + c.text +
                                                 R"(" italic=")" + c.text + "\""));
    EXPECT_EQ(font->bold, c.on) << '"' << c.text << '"';
    EXPECT_EQ(font->italic, c.on) << '"' << c.text << '"';
    BitmapFont::clearFonts();
  }
}

TEST(BitmapFontAngelCodeTest, IntegersAreTheLeadingIntegerOfTheirText) {
  // Reading stops at the first character that does not belong to an integer: "3px" gives 3, "5.9"
  // gives 5, "6e2" gives 6 and a line height of "11.5" gives 11. Leading white space is skipped,
  // and a missing number gives 0.
  auto font = readAngelCode(definition(R"(<char id="65" x="3px" y=" 4" width="5.9" height="6e2" xadvance="seven"/>
      <char id="66" x="0" y="0" width="wide" height="4"/>)",
                                       R"(face="f" size="12pt" bold="0" italic="0")", "11.5"));
  EXPECT_EQ(rectOf(*font, 65), "3,4 5x6");
  EXPECT_EQ(font->glyph(65)->xadvance, 0);
  EXPECT_EQ(font->glyph(66), nullptr);  // no integer: width 0, dropped
  EXPECT_EQ(font->size, 12);
  EXPECT_EQ(font->lineHeight, 11);
}

TEST(BitmapFontAngelCodeTest, NumbersBeyond32BitsAreRefusedNotCut) {
  // Stands for a missing glyph. It cannot be mistaken for the offset of a kept glyph, because an
  // offset that large gets the glyph dropped.
  constexpr std::int32_t kDropped = INT32_MIN;
  struct Case {
    const char* xoffset;
    std::int32_t read;     // or kDropped: a 32-bit number beyond any page
    const char* refusal;   // the trace's end, or none
  };
  // There are three outcomes: a usable number is kept, a 32-bit number far off the page drops the
  // glyph, and anything else is traced and read as 0 with the glyph kept. 4294967308 is 2^32 + 12,
  // so cutting it to 32 bits would wrongly give 12. An exponent does not change the value read but
  // counts for the range: "1e3" gives 1, while "1e10" is refused.
  const Case cases[] = {
      {"12", 12, nullptr},
      {"  +12px", 12, nullptr},
      {"-0", 0, nullptr},
      {"12.9", 12, nullptr},
      {"1e3", 1, nullptr},
      {".5", 0, nullptr},
      {"0x10", 16, nullptr},
      {"-0x10", -16, nullptr},
      {"000000000000000000012", 12, nullptr},
      {"2147483647", kDropped, nullptr},
      {"-2147483648", kDropped, nullptr},
      {"2147483647.0", kDropped, nullptr},
      {"999999999999999", 0, "\"999999999999999\" is not a 32-bit number"},
      {"1000000000000000", 0, "\"1000000000000000\" is not a 32-bit number"},
      {"4294967308", 0, "\"4294967308\" is not a 32-bit number"},
      {"-2147483649", 0, "\"-2147483649\" is not a 32-bit number"},
      {"2147483647.5", 0, "\"2147483647.5\" is not a 32-bit number"},
      {"1e10", 0, "\"1e10\" is not a 32-bit number"},
      {"seven", 0, "\"seven\" is not a 32-bit number"},
      {"", 0, "\"\" is not a 32-bit number"},
  };
  for (const auto& c : cases) {
    TraceCapture cap;
    auto font = readAngelCode(definition(std::string(R"(<char id="65" x="0" y="0" width="4" height="4" xoffset=")") +
                                         c.xoffset + "\"/>"));
    const auto* glyph = font->glyph(65);
    EXPECT_EQ(glyph ? glyph->xoffset : kDropped, c.read) << c.xoffset;
    // The refusal trace is checked in both directions, so a glyph dropped for a large offset must
    // not be reported as an unreadable number.
    EXPECT_EQ(cap.contains("is not a 32-bit number"), c.refusal != nullptr) << c.xoffset;
    if (c.refusal) {
      EXPECT_TRUE(cap.contains(std::string("code 65 xoffset ") + c.refusal)) << cap.messages()[0];
    }
    BitmapFont::clearFonts();
  }
  // A box field beyond 32 bits drops its char with a word; one without a number reads as 0 and drops it silently.
  struct Box {
    const char* width;
    bool traced;
  };
  // 4294967300 is 2^32 + 4 and would pass as a width of 4 if it were cut to 32 bits.
  for (const Box& b : {Box{"4294967300", true}, Box{"1e40", true}, Box{"wide", false}, Box{"-", false}}) {
    TraceCapture cap;
    auto font = readAngelCode(definition(std::string(R"(<char id="65" x="0" y="0" height="4" width=")") + b.width +
                                         "\"/>"));
    EXPECT_EQ(font->glyph(65), nullptr) << b.width;
    EXPECT_EQ(cap.contains(std::string("code 65 width \"") + b.width + "\" is not a 32-bit number"), b.traced)
        << b.width;
    BitmapFont::clearFonts();
  }
  // An id is read whole before it names a character.
  struct Id {
    const char* id;
    bool kept;
  };
  // 1114111 is the highest Unicode code point, so the next number is refused. 4294967363 is 2^32 +
  // 67 and would turn into "C" if it were cut, while "-0" is simply code 0.
  for (const Id& i : {Id{"1114111", true}, Id{"1114112", false}, Id{"4294967363", false}, Id{"-0", true}}) {
    TraceCapture cap;
    auto font = readAngelCode(definition(std::string("<char id=\"") + i.id + R"(" x="0" y="0" width="4" height="4"/>)"));
    EXPECT_EQ(font->glyphs.size(), i.kept ? 1u : 0u) << i.id;
    EXPECT_EQ(cap.contains(std::string("id \"") + i.id + "\" is not a character code"), !i.kept) << i.id;
    BitmapFont::clearFonts();
  }
}

TEST(BitmapFontAngelCodeTest, ACachedFaceIsReturnedWithoutReading) {
  auto first = readAngelCode(definition(R"(<char id="65" x="0" y="0" width="2" height="2"/>)"));
  auto otherPage = page(8, 8);
  // The empty char element would raise an error if it were read, so a normal return shows that the
  // second definition was not looked at.
  auto second = readAngelCode(definition(R"(<char id="66" x="0" y="0" width="2" height="2"/><char/>)"), otherPage);
  EXPECT_EQ(second, first);
  // The second page is ignored as well.
  EXPECT_NE(first->bitmap, otherPage);
  EXPECT_EQ(first->glyph(66), nullptr);
}

TEST(BitmapFontAngelCodeTest, BrokenDefinitionsRaiseAClearError) {
  struct Case {
    std::string xml;
    const char* error;
    int cached;  // 0: the reader met the fault before making the font; 1: after; 2: after reading frame 65
  };
  // A good char ahead of the faulty one shows how far the reader came before it raised.
  const std::string ok = R"(<char id="65" x="0" y="0" width="2" height="2"/>)";
  const Case cases[] = {
      {definition(ok + R"(<char x="2" y="0" width="2" height="2"/>)"), "Invalid font xml data!", 2},
      {definition(ok + R"(<char id="-1" x="2" y="0" width="2" height="2"/>)"), "Invalid font xml data!", 2},
      {"<font><common lineHeight=\"1\"/><chars/></font>", "no <info> element", 0},
      {definition(ok, R"(size="8" bold="0" italic="0")"), "<info> has no \"face\"", 0},
      {definition(ok, R"(face="f" bold="0" italic="0")"), "<info> has no \"size\"", 1},
      {definition(ok, R"(face="f" size="8" italic="0")"), "<info> has no \"bold\"", 1},
      {definition(ok, R"(face="f" size="8" bold="0")"), "<info> has no \"italic\"", 1},
      {R"(<font><info face="f" size="8" bold="0" italic="0"/><chars/></font>)", "no <common> element", 1},
      {R"(<font><info face="f" size="8" bold="0" italic="0"/><common/><chars/></font>)",
       "<common> has no \"lineHeight\"", 1},
      {R"(<font><info face="f" size="8" bold="0" italic="0"/><common lineHeight="1"/></font>)", "no <chars> element",
       1},
      {definition(ok + R"(<char id="66" y="0" width="2" height="2"/>)"), "<char> has no \"x\"", 2},
      {definition(ok + R"(<char id="66" x="0" width="2" height="2"/>)"), "<char> has no \"y\"", 2},
      {definition(ok + R"(<char id="66" x="0" y="0" height="2"/>)"), "<char> has no \"width\"", 2},
      {definition(ok + R"(<char id="66" x="0" y="0" width="2"/>)"), "<char> has no \"height\"", 2},
  };
  for (const auto& c : cases) {
    const std::string error = raisedBy(c.xml);
    EXPECT_NE(error.find(c.error), std::string::npos) << c.xml << " raised " << error;
    // The font enters the cache before its remaining fields are read, so after a later fault the
    // name still finds a font holding what was read up to then. A missing info element or face
    // leaves nothing to find.
    auto font = BitmapFont::get("f");
    EXPECT_EQ(font != nullptr, c.cached > 0) << c.xml;
    if (font) {
      EXPECT_EQ(font->glyph(65) != nullptr, c.cached == 2) << c.xml;
    }
    BitmapFont::clearFonts();
  }
}

// ---- hostile definitions ----

TEST(BitmapFontAngelCodeTest, GlyphsOffThePageOrOutOfRangeAreDroppedWithOneTrace) {
  TraceCapture cap;
  // Code 65 ends exactly at 28 + 4 = 32 and fits the 32 x 32 page; code 66 ends at 34 and does
  // not. The others fail through a negative position or size, a huge size, offset or advance, or
  // an empty letter. That makes ten dropped out of eleven.
  auto font = readAngelCode(
      definition(R"(<char id="65" x="28" y="28" width="4" height="4" xadvance="5"/>
      <char id="66" x="30" y="0" width="4" height="4"/>
      <char id="67" x="-1" y="0" width="4" height="4"/>
      <char id="68" x="0" y="40" width="4" height="4"/>
      <char id="69" x="0" y="0" width="2147483647" height="2147483647"/>
      <char id="70" x="0" y="0" width="-4" height="4"/>
      <char id="71" x="0" y="0" width="4" height="4" yoffset="2000000000"/>
      <char id="72" x="0" y="0" width="4" height="4" xadvance="99999999"/>
      <char id="73" x="0" y="0" width="4" height="4" xoffset="-99999999"/>
      <char letter="" x="0" y="0" width="4" height="4"/>
      <char letter="space" x="0" y="0" width="4" height="4" xadvance="-2147483648"/>)",
                 R"(face="red" size="8" bold="0" italic="0")"),
      page(32, 32, 0xFFFF0000));
  EXPECT_EQ(font->glyphs.size(), 1u);
  EXPECT_EQ(rectOf(*font, 65), "28,28 4x4");
  // Dropped glyphs must not touch the font's metrics: the huge yoffset of 71, the xoffset of 73
  // and the advance of the space leave no mark.
  EXPECT_EQ(font->lineHeight, 10);
  EXPECT_EQ(font->minOffsetX, 0);
  EXPECT_EQ(font->spaceWidth, 0);
  // All drops are gathered into one message, which describes the first of them.
  ASSERT_EQ(cap.messages().size(), 1u);
  EXPECT_TRUE(cap.contains("\"red\": dropped 10 glyphs off its 32 x 32 page")) << cap.messages()[0];
  EXPECT_TRUE(cap.contains("first: code 66 at 30, 0 size 4 x 4")) << cap.messages()[0];
}

TEST(BitmapFontAngelCodeTest, WithoutAPageEveryGlyphIsDropped) {
  TraceCapture cap;
  // A null page counts as 0 x 0 pixels, so no glyph can lie on it.
  auto font = readAngelCode(definition(R"(<char id="65" x="0" y="0" width="4" height="4"/>)"), nullptr);
  EXPECT_TRUE(font->glyphs.empty());
  EXPECT_TRUE(cap.contains("dropped 1 glyph off its 0 x 0 page"));
}

TEST(BitmapFontAngelCodeTest, AnOutOfRangeLineHeightIsBoundedWithATrace) {
  struct Case {
    const char* lineHeight;
    std::int32_t expected;
  };
  // A line height out of range is moved to the nearest bound, 16384 or 0, and the font is still
  // built.
  for (const Case& c : {Case{"2147483647", 16384}, Case{"-5", 0}}) {
    TraceCapture cap;
    auto font = readAngelCode(definition("", R"(face="f" size="8" bold="0" italic="0")", c.lineHeight));
    EXPECT_EQ(font->lineHeight, c.expected) << c.lineHeight;
    EXPECT_TRUE(cap.contains("lineHeight " + std::string(c.lineHeight) + " out of range")) << c.lineHeight;
    BitmapFont::clearFonts();
  }
}

TEST(BitmapFontAngelCodeTest, ThousandsOfCharsBuildWithOneTraceForAllDropped) {
  std::string chars;
  for (int i = 0; i < 4000; ++i) {
    // The text closes the x attribute and opens y. Each glyph takes a 4-pixel cell at column i %
    // 16 and row i / 16 % 16, so i = 255 lies at 60, 60 and ends exactly at the edge of the 64 x
    // 64 page.
    const std::string at = std::to_string(i % 16 * 4) + "\" y=\"" + std::to_string(i / 16 % 16 * 4);
    chars += "<char id=\"" + std::to_string(256 + i) + "\" x=\"" + at + "\" width=\"4\" height=\"4\"/>";
    // Starts at x = 64, just past the right edge, so each of these is dropped.
    chars += "<char id=\"" + std::to_string(100000 + i) + "\" x=\"64\" y=\"0\" width=\"4\" height=\"4\"/>";
  }
  TraceCapture cap;
  auto font = readAngelCode(definition(chars));
  EXPECT_EQ(font->glyphs.size(), 4000u);
  // The glyphs share 256 places on the page, yet each one gets a rectangle of its own.
  EXPECT_EQ(font->tileset->get_numRects(), 4000);
  EXPECT_EQ(cap.messages().size(), 1u);
  EXPECT_TRUE(cap.contains("dropped 4000 glyphs"));
}

// ---- XNA sheets ----

// A sheet of `background` with boxes of `ink` at the given rectangles.
std::shared_ptr<BitmapData> sheetWithBoxes(int width, int height, std::uint32_t background, std::uint32_t ink,
                                           std::initializer_list<Rectangle> boxes) {
  // The boxes are painted over the background in list order, each given as x, y, width and height.
  auto sheet = page(width, height, background);
  for (const auto& box : boxes) sheet->fillRect(box, ink);
  return sheet;
}

// The sheet passed in becomes the font's bitmap and is changed in place: background pixels turn to
// 0 and ink stays. Advance comes from the box width, size and line height from the box height.
TEST(BitmapFontXNATest, BoxesAreReadInRowsAndTheBackgroundCleared) {
  auto sheet = sheetWithBoxes(12, 8, 0xFF00FF00, 0xFFFFFFFF, {{1, 1, 4, 6}, {6, 1, 4, 6}});
  auto font = BitmapFont::fromXNA("x", sheet, std::string("AB"));
  EXPECT_EQ(rectOf(*font, 'A'), "1,1 4x6");
  EXPECT_EQ(rectOf(*font, 'B'), "6,1 4x6");
  EXPECT_EQ(font->glyph('A')->xadvance, 4);
  EXPECT_EQ(font->size, 6);
  EXPECT_EQ(font->lineHeight, 6);
  EXPECT_EQ(font->bitmap, sheet);
  EXPECT_EQ(sheet->getPixel32(0, 0), 0u);
  EXPECT_EQ(sheet->getPixel32(5, 3), 0u);
  EXPECT_EQ(sheet->getPixel32(1, 1), 0xFFFFFFFFu);
  // The name is cached by now, so the new page is not read.
  EXPECT_EQ(BitmapFont::fromXNA("x", page()), font);
}

// Letters left over without a box get no glyph, and boxes left over without a letter are ignored.
// The two-byte letter uses up one box, not two.
TEST(BitmapFontXNATest, LettersAndBoxesPairInReadingOrder) {
  struct Case {
    const char* letters;
    std::vector<std::pair<std::int32_t, const char*>> frames;
  };
  // Two rows: boxes 3 and 2 high in the first, one in the second after a background row.
  const Case cases[] = {
      {"A", {{'A', "1,1 2x3"}, {'B', "none"}}},
      {"ABCD", {{'A', "1,1 2x3"}, {'B', "4,1 2x2"}, {'C', "1,5 3x2"}, {'D', "none"}}},
      {"\xC3\xA9 ", {{0xE9, "1,1 2x3"}, {' ', "4,1 2x2"}}},
  };
  for (const auto& c : cases) {
    // Each case needs a new sheet, because reading one clears its background.
    auto sheet = sheetWithBoxes(10, 8, 0xFF101010, 0xFFFFFFFF, {{1, 1, 2, 3}, {4, 1, 2, 2}, {1, 5, 3, 2}});
    auto font = BitmapFont::fromXNA("x", sheet, std::string(c.letters));
    for (const auto& [code, rect] : c.frames) EXPECT_EQ(rectOf(*font, code), rect) << c.letters << " " << code;
    BitmapFont::clearFonts();
  }
  auto font = BitmapFont::fromXNA("x", sheetWithBoxes(10, 8, 0xFF101010, 0xFFFFFFFF, {{4, 1, 2, 2}}),
                                  std::string(" "));
  // The width of the box paired with the space character becomes the space width.
  EXPECT_EQ(font->spaceWidth, 2);
}

TEST(BitmapFontXNATest, ColoursCompareByRGBButClearByARGB) {
  // The glyph's inner pixels share the background's RGB at another alpha: they are not background when
  // boxes are measured and are not cleared afterwards.
  auto sheet = sheetWithBoxes(8, 6, 0xFF203040, 0x80203040, {{1, 1, 3, 3}});
  // This is the one pixel of the top row that differs from the background in RGB, so the box
  // measured from it is 1 x 1 although 3 x 3 was painted.
  sheet->setPixel32(1, 1, 0xFF0000FF);
  sheet->setPixel32(2, 2, 0xFF00AA00);  // the glyph background colour
  // The last argument names a second colour to clear besides the background, so the green pixel
  // also ends as 0.
  auto font = BitmapFont::fromXNA("x", sheet, std::string("A"), 0xFF00AA00);
  EXPECT_EQ(rectOf(*font, 'A'), "1,1 1x1");  // the top row's other pixels have the background's RGB
  EXPECT_EQ(sheet->getPixel32(0, 0), 0u);
  EXPECT_EQ(sheet->getPixel32(2, 1), 0x80203040u);
  EXPECT_EQ(sheet->getPixel32(2, 2), 0u);
  EXPECT_EQ(sheet->getPixel32(1, 1), 0xFF0000FFu);
}

TEST(BitmapFontXNATest, ABoxAtTheSheetEdgeEndsThere) {
  // Outside the sheet reads as 0, which this background is not.
  auto sheet = sheetWithBoxes(6, 5, 0xFF404040, 0xFFFFFFFF, {{3, 2, 3, 3}});
  // The box reaches 3 + 3 = 6 and 2 + 3 = 5, the sheet's right and bottom edges. Measuring must
  // stop there, since pixels outside would pass for ink.
  auto font = BitmapFont::fromXNA("x", sheet, std::string("AB"));
  EXPECT_EQ(rectOf(*font, 'A'), "3,2 3x3");
  EXPECT_EQ(rectOf(*font, 'B'), "none");
}

// ---- Monospace sheets ----

TEST(BitmapFontMonospaceTest, CellsAreReadRowByRow) {
  // The sheet has room for 16 cells, but three letters make three glyphs.
  auto font = BitmapFont::fromMonospace("m", page(64, 16), std::string("ABC"), Point(8, 8));
  EXPECT_EQ(rectOf(*font, 'A'), "0,0 8x8");
  EXPECT_EQ(rectOf(*font, 'B'), "8,0 8x8");
  EXPECT_EQ(rectOf(*font, 'C'), "16,0 8x8");
  EXPECT_EQ(font->glyphs.size(), 3u);
  EXPECT_EQ(font->size, 8);
  EXPECT_EQ(font->lineHeight, 8);
  // The space width is the cell width, even though no space is among the letters.
  EXPECT_EQ(font->spaceWidth, 8);
  EXPECT_EQ(font->glyph('A')->xadvance, 8);
  EXPECT_EQ(BitmapFont::fromMonospace("m", page(), std::nullopt, Point(4, 4)), font);
}

TEST(BitmapFontMonospaceTest, GridFromRegionSpacingAndCellSize) {
  struct Case {
    const char* what;
    int sheetWidth, sheetHeight;
    Point cell;
    std::optional<Rectangle> region;
    std::optional<Point> spacing;
    std::vector<std::pair<char, const char*>> frames;
  };
  // The step is cell plus spacing, and no gap is needed after the last cell: with a step of 9, the
  // fourth cell covers 27 to 35 and just fits a sheet 35 wide. With a step of 10 on an 18 x 18
  // sheet there are two columns, so "C" starts the second row at y = 10. A region shifts the grid
  // and limits it: 8 x 4 holds two cells of 4 x 4.
  const Case cases[] = {
      {"spacing: 4 columns, 1 row", 35, 8, {8, 8}, std::nullopt, Point(1, 1),
       {{'A', "0,0 8x8"}, {'D', "27,0 8x8"}, {'E', "none"}}},
      {"second row after the gap", 18, 18, {8, 8}, std::nullopt, Point(2, 2),
       {{'B', "10,0 8x8"}, {'C', "0,10 8x8"}, {'E', "none"}}},
      {"region inside the sheet", 32, 32, {4, 4}, Rectangle(8, 4, 8, 4), std::nullopt,
       {{'A', "8,4 4x4"}, {'B', "12,4 4x4"}, {'C', "none"}}},
      {"zero cell: no frames", 32, 32, {0, 0}, std::nullopt, std::nullopt, {{'A', "none"}}},
      {"cell larger than the sheet", 4, 4, {8, 8}, std::nullopt, std::nullopt, {{'A', "none"}}},
  };
  for (const auto& c : cases) {
    // A copy, because the call may write to the region through the pointer and the cases are
    // const.
    std::optional<Rectangle> region = c.region;
    auto font = BitmapFont::fromMonospace("m", page(c.sheetWidth, c.sheetHeight), std::string("ABCDE"), c.cell,
                                          region ? &*region : nullptr, c.spacing);
    ASSERT_NE(font, nullptr) << c.what;
    for (const auto& [code, rect] : c.frames) EXPECT_EQ(rectOf(*font, code), rect) << c.what << " " << code;
    BitmapFont::clearFonts();
  }
}

TEST(BitmapFontMonospaceTest, AnEmptyOrOverhangingRegionIsWidenedInPlace) {
  struct Case {
    Rectangle given, widened;
  };
  // A size of 0 or one that passes the edge is replaced by the sheet size minus the start: for x =
  // 4 and y = 8 on a 32 x 32 sheet that gives 28 and 24. A region that fits is left alone. One
  // that starts beyond the edge gets a negative width, 32 - 40 = -8.
  const Case cases[] = {{{0, 0, 0, 0}, {0, 0, 32, 32}},
                        {{4, 8, 100, 0}, {4, 8, 28, 24}},
                        {{4, 8, 10, 10}, {4, 8, 10, 10}},
                        {{40, 0, 5, 5}, {40, 0, -8, 5}}};
  for (const auto& c : cases) {
    Rectangle region = c.given;
    ASSERT_NE(BitmapFont::fromMonospace("m", page(32, 32), std::string("A"), Point(4, 4), &region), nullptr);
    EXPECT_EQ(region, c.widened);
    BitmapFont::clearFonts();
  }
}

TEST(BitmapFontMonospaceTest, AStepThatDoesNotMoveForwardIsRefused) {
  struct Case {
    Point cell, spacing;
  };
  // The steps are 8 - 8 = 0, 8 - 9 = -1 and -4 + 0 = -4, none of which would ever reach the end of
  // the sheet. A NaN step compares false with any number, so a check written as "step <= 0" would
  // let it through.
  for (const Case& c :
       {Case{{8, 8}, {-8, 0}}, Case{{8, 8}, {0, -9}}, Case{{-4, 8}, {0, 0}}, Case{{std::nan(""), 8}, {0, 0}}}) {
    TraceCapture cap;
    EXPECT_EQ(BitmapFont::fromMonospace("m", page(32, 32), std::nullopt, c.cell, nullptr, c.spacing), nullptr);
    // A refused font is not entered in the cache, so the name stays free.
    EXPECT_EQ(BitmapFont::get("m"), nullptr);
    EXPECT_TRUE(cap.contains("\"m\": a cell of")) << c.cell.x << " " << c.spacing.x;
  }
  // Hostile cells that do step forward still stay on the page.
  TraceCapture cap;
  // The step is -4 + 12 = 8 and moves forward, so a font is made, but its cells have a negative
  // width and are dropped one by one.
  auto font = BitmapFont::fromMonospace("m", page(32, 32), std::string("ABC"), Point(-4, 8), nullptr, Point(12, 0));
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->glyphs.empty());
  EXPECT_EQ(cap.messages().size(), 1u);
  EXPECT_TRUE(cap.contains("dropped 3 glyphs"));
}

// ---- the built-in font ----

struct DefaultEntry {
  char character;
  int width, height;
  // One '0' or '1' per pixel, row by row from the top, width times height in all.
  std::string bits;
};

// Reads the stored string on its own, apart from the font code, as a reference for the tests
// below. An entry is the character, one digit for the width, one for the height and then its
// pixels, so a 3 x 6 glyph takes 3 + 18 = 21 characters.
std::vector<DefaultEntry> defaultEntries() {
  std::vector<DefaultEntry> entries;
  const std::string& data = BitmapFont::defaultFontData;
  for (std::size_t pos = 0; pos + 3 <= data.size();) {
    DefaultEntry e{data[pos], data[pos + 1] - '0', data[pos + 2] - '0', {}};
    e.bits = data.substr(pos + 3, std::size_t(e.width * e.height));
    pos += 3 + e.bits.size();
    entries.push_back(e);
  }
  return entries;
}

TEST(BitmapFontDefaultTest, StoredFormHoldsNinetySixWellFormedDistinctEntries) {
  ASSERT_EQ(BitmapFont::defaultFontData.size(), 2867u);
  const auto entries = defaultEntries();
  ASSERT_EQ(entries.size(), 96u);
  std::string order;
  for (const auto& e : entries) {
    order += e.character;
    EXPECT_GE(e.width, 2) << e.character;
    EXPECT_LE(e.width, 6) << e.character;
    // The five letters that reach below the line are one row taller.
    EXPECT_EQ(e.height, std::string("gjpqy").find(e.character) != std::string::npos ? 7 : 6) << e.character;
    EXPECT_EQ(e.bits.find_first_not_of("01"), std::string::npos) << e.character;
  }
  // Characters 32 to 95 come first, with "}" standing where the backslash would be. Then follow a
  // second apostrophe, characters 97 to 126 and last the backslash: 64 + 1 + 30 + 1 = 96 entries.
  std::string expected;
  for (char c = 32; c < 96; ++c) expected += c == '\\' ? '}' : c;
  expected += '\'';
  for (char c = 97; c < 127; ++c) expected += c;
  expected += '\\';
  EXPECT_EQ(order, expected);
  // The repeated "}" looks like the real one; every other printable character has an image of its own.
  EXPECT_EQ(entries[60].bits, entries[93].bits);
  std::set<std::string> images;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Entry 60 is the "}" in the backslash's place and entry 64 the second apostrophe; as repeats
    // they would break the check for distinct images.
    if (i == 60 || i == 64) continue;
    const auto& e = entries[i];
    const bool ink = e.bits.find('1') != std::string::npos;
    EXPECT_EQ(ink, e.character != ' ') << e.character;
    // The width is part of the key, because the same bits broken into rows of another width draw
    // another picture.
    EXPECT_TRUE(images.insert(std::to_string(e.width) + e.bits).second) << "same image as another: " << e.character;
  }
}

TEST(BitmapFontDefaultTest, BuiltOnceFromItsSheet) {
  auto font = BitmapFont::getDefaultFont();
  EXPECT_EQ(BitmapFont::getDefaultFont(), font);
  EXPECT_EQ(BitmapFont::get(BitmapFont::defaultFontKey), font);
  EXPECT_EQ(font->size, 7);
  EXPECT_EQ(font->lineHeight, 7);
  EXPECT_EQ(font->spaceWidth, 3);
  // The 96 entries less the repeated "}" and apostrophe.
  EXPECT_EQ(font->glyphs.size(), 94u);
  // The backquote, code 96, has no entry, since the second apostrophe stands in its place.
  EXPECT_EQ(font->glyph(96), nullptr);
  ASSERT_EQ(font->bitmap->get_width(), 700);
  ASSERT_EQ(font->bitmap->get_height(), 9);

  const auto entries = defaultEntries();
  std::set<char> seen;
  for (std::size_t n = 0; n < entries.size(); ++n) {
    const auto& e = entries[n];
    const auto* frame = font->glyph(e.character);
    ASSERT_NE(frame, nullptr) << e.character;
    if (!seen.insert(e.character).second) continue;  // a repeated character keeps its first frame
    // Entry n sits in a column 7 pixels wide, one pixel in from its left edge. Glyphs are at most
    // 6 wide, so neighbours do not overlap.
    EXPECT_EQ(*frame->rect, Rectangle(1 + 7 * double(n), 1, e.width, e.height)) << e.character;
    EXPECT_EQ(frame->xadvance, e.width) << e.character;
    EXPECT_EQ(frame->xoffset, 0);
    EXPECT_EQ(frame->yoffset, 0);
    // Pixel px, py is bit py * width + px. A set bit is opaque white, and a cleared one is fully
    // transparent, inside the glyph too.
    for (int py = 0; py < e.height; ++py)
      for (int px = 0; px < e.width; ++px)
        ASSERT_EQ(font->bitmap->getPixel32(int(frame->rect->x) + px, 1 + py),
                  e.bits[std::size_t(py * e.width + px)] == '1' ? 0xFFFFFFFFu : 0u)
            << e.character << " " << px << "," << py;
  }
  // "a" is entry 65, and 1 + 7 * 65 = 456.
  EXPECT_EQ(font->glyph('a')->rect->x, 456);
  EXPECT_EQ(font->glyph('}')->rect->x, 1 + 7 * 60);
  EXPECT_EQ(font->glyph('\\')->rect->x, 1 + 7 * 95);
  EXPECT_EQ(font->bitmap->getPixel32(0, 0), 0u);  // the grey background is gone
  EXPECT_EQ(font->bitmap->getPixel32(699, 8), 0u);
}

TEST(BitmapFontDefaultTest, TheBackslashIsAHollowBox) {
  auto font = BitmapFont::getDefaultFont();
  const Rectangle box = *font->glyph('\\')->rect;
  // The ink width is counted along the top row, because the stored box may also have blank columns
  // on the right that are no part of the outline.
  int inkColumns = 0;
  for (int x = 0; x < int(box.width); ++x)
    if (font->bitmap->getPixel32(int(box.x) + x, 1) != 0) ++inkColumns;
  // With fewer than three columns there would be no inside to check.
  ASSERT_GE(inkColumns, 3);
  for (int y = 0; y < int(box.height); ++y)
    for (int x = 0; x < inkColumns; ++x) {
      // Pixels on the outline must be ink and those within it clear.
      const bool edge = y == 0 || y == int(box.height) - 1 || x == 0 || x == inkColumns - 1;
      EXPECT_EQ(font->bitmap->getPixel32(int(box.x) + x, 1 + y), edge ? 0xFFFFFFFFu : 0u) << x << "," << y;
    }
}

// The middle pixel has the same RGB but another alpha and must stay, which shows that all four
// channels are compared. The same image comes back, not a copy, and null gives null.
TEST(BitmapFontFormatsTest, ReplaceColorChangesExactMatchesInPlace) {
  auto image = page(3, 1, 0xFF112233);
  image->setPixel32(1, 0, 0x80112233);
  EXPECT_EQ(BitmapFont::replaceColor(image, 0xFF112233, 0xFF00FF00), image);
  EXPECT_EQ(image->getPixel32(0, 0), 0xFF00FF00u);
  EXPECT_EQ(image->getPixel32(1, 0), 0x80112233u);
  EXPECT_EQ(image->getPixel32(2, 0), 0xFF00FF00u);
  EXPECT_EQ(BitmapFont::replaceColor(nullptr, 0, 1), nullptr);
}

}  // namespace
}  // namespace bitmapFontFormatsTest
