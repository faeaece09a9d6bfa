// The readers that make fonts: AngelCode-style XML definitions, XNA-style glyph sheets, grids of equal cells,
// and the built-in pixel font.
#include <pugixml.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/Limits.hpp"
#include "base/bitmapFont/BitmapFont.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"

namespace bitmapFont {

// One entry a line: character, width, height, then the rows of bits from the top. The "}" in the
// backslash's place and the "'" in the grave accent's place repeat earlier characters and so never make a
// frame; the backslash comes last as a hollow box.
const std::string BitmapFont::defaultFontData =
    " 36" "000" "000" "000" "000" "000" "000"
    "!26" "10" "10" "10" "00" "10" "00"
    "\"46" "1010" "1010" "0000" "0000" "0000" "0000"
    "#66" "010100" "111110" "010100" "111110" "010100" "000000"
    "$66" "011110" "101000" "011100" "001010" "111100" "000000"
    "%46" "1010" "0010" "0100" "1000" "1010" "0000"
    "&66" "011000" "100100" "011010" "100100" "011010" "000000"
    "'26" "10" "10" "00" "00" "00" "00"
    "(36" "010" "100" "100" "100" "010" "000"
    ")36" "100" "010" "010" "010" "100" "000"
    "*46" "0000" "1010" "0100" "1010" "0000" "0000"
    "+46" "0000" "0100" "1110" "0100" "0000" "0000"
    ",36" "000" "000" "000" "010" "100" "000"
    "-46" "0000" "0000" "1110" "0000" "0000" "0000"
    ".26" "00" "00" "00" "00" "10" "00"
    "/46" "0010" "0010" "0100" "1000" "1000" "0000"
    "046" "1110" "1010" "1010" "1010" "1110" "0000"
    "146" "0100" "1100" "0100" "0100" "1110" "0000"
    "246" "1100" "0010" "0100" "1000" "1110" "0000"
    "346" "1100" "0010" "0100" "0010" "1100" "0000"
    "446" "1010" "1010" "1110" "0010" "0010" "0000"
    "546" "1110" "1000" "1100" "0010" "1100" "0000"
    "646" "0110" "1000" "1110" "1010" "1110" "0000"
    "746" "1110" "0010" "0100" "0100" "0100" "0000"
    "846" "1110" "1010" "1110" "1010" "1110" "0000"
    "946" "1110" "1010" "1110" "0010" "1100" "0000"
    ":26" "00" "10" "00" "10" "00" "00"
    ";36" "000" "010" "000" "010" "100" "000"
    "<46" "0010" "0100" "1000" "0100" "0010" "0000"
    "=46" "0000" "1110" "0000" "1110" "0000" "0000"
    ">46" "1000" "0100" "0010" "0100" "1000" "0000"
    "?46" "1100" "0010" "0100" "0000" "0100" "0000"
    "@66" "011100" "101010" "101110" "100000" "011100" "000000"
    "A56" "01100" "10010" "11110" "10010" "10010" "00000"
    "B56" "11100" "10010" "11100" "10010" "11100" "00000"
    "C56" "01110" "10000" "10000" "10000" "01110" "00000"
    "D56" "11100" "10010" "10010" "10010" "11100" "00000"
    "E56" "11110" "10000" "11100" "10000" "11110" "00000"
    "F56" "11110" "10000" "11100" "10000" "10000" "00000"
    "G56" "01110" "10000" "10110" "10010" "01110" "00000"
    "H56" "10010" "10010" "11110" "10010" "10010" "00000"
    "I46" "1110" "0100" "0100" "0100" "1110" "0000"
    "J56" "00010" "00010" "00010" "10010" "01100" "00000"
    "K56" "10010" "10100" "11000" "10100" "10010" "00000"
    "L56" "10000" "10000" "10000" "10000" "11110" "00000"
    "M66" "100010" "110110" "101010" "100010" "100010" "000000"
    "N56" "10010" "11010" "10110" "10010" "10010" "00000"
    "O56" "01100" "10010" "10010" "10010" "01100" "00000"
    "P56" "11100" "10010" "11100" "10000" "10000" "00000"
    "Q56" "01100" "10010" "10010" "10100" "01010" "00000"
    "R56" "11100" "10010" "11100" "10100" "10010" "00000"
    "S56" "01110" "10000" "01100" "00010" "11100" "00000"
    "T66" "111110" "001000" "001000" "001000" "001000" "000000"
    "U56" "10010" "10010" "10010" "10010" "01100" "00000"
    "V66" "100010" "100010" "100010" "010100" "001000" "000000"
    "W66" "100010" "100010" "101010" "110110" "100010" "000000"
    "X66" "100010" "010100" "001000" "010100" "100010" "000000"
    "Y66" "100010" "010100" "001000" "001000" "001000" "000000"
    "Z56" "11110" "00010" "01100" "10000" "11110" "00000"
    "[36" "110" "100" "100" "100" "110" "000"
    "}46" "1100" "0100" "0110" "0100" "1100" "0000"
    "]36" "110" "010" "010" "010" "110" "000"
    "^46" "0100" "1010" "0000" "0000" "0000" "0000"
    "_46" "0000" "0000" "0000" "0000" "0000" "1110"
    "'26" "10" "10" "00" "00" "00" "00"
    "a56" "11100" "00010" "01110" "10010" "01110" "00000"
    "b56" "10000" "10000" "11100" "10010" "11100" "00000"
    "c56" "00000" "01110" "10000" "10000" "01110" "00000"
    "d56" "00010" "00010" "01110" "10010" "01110" "00000"
    "e56" "00000" "01100" "11110" "10000" "01100" "00000"
    "f46" "0110" "0100" "1110" "0100" "0100" "0000"
    "g57" "00000" "01110" "10010" "10010" "01110" "00010" "01100"
    "h56" "10000" "10000" "11100" "10010" "10010" "00000"
    "i26" "10" "00" "10" "10" "10" "00"
    "j37" "010" "000" "010" "010" "010" "010" "100"
    "k56" "10000" "10010" "10100" "11100" "10010" "00000"
    "l26" "10" "10" "10" "10" "10" "00"
    "m66" "000000" "111100" "101010" "101010" "101010" "000000"
    "n56" "00000" "11100" "10010" "10010" "10010" "00000"
    "o56" "00000" "01100" "10010" "10010" "01100" "00000"
    "p57" "00000" "11100" "10010" "10010" "11100" "10000" "10000"
    "q57" "00000" "01110" "10010" "10010" "01110" "00010" "00010"
    "r56" "00000" "10110" "11000" "10000" "10000" "00000"
    "s56" "00000" "01110" "11000" "00110" "11100" "00000"
    "t46" "0100" "1110" "0100" "0100" "0010" "0000"
    "u56" "00000" "10010" "10010" "10010" "01110" "00000"
    "v66" "000000" "100010" "100010" "010100" "001000" "000000"
    "w66" "000000" "100010" "101010" "101010" "010100" "000000"
    "x56" "00000" "10010" "01100" "01100" "10010" "00000"
    "y57" "00000" "10010" "10010" "10010" "01110" "00010" "01100"
    "z56" "00000" "11110" "00100" "01000" "11110" "00000"
    "{46" "0110" "0100" "1100" "0100" "0110" "0000"
    "|26" "10" "10" "10" "10" "10" "10"
    "}46" "1100" "0100" "0110" "0100" "1100" "0000"
    "~66" "000000" "010000" "101010" "000100" "000000" "000000"
    "\\56" "11110" "10010" "10010" "10010" "10010" "11110";

// File-local helpers get a namespace of their own: the package's files share unity batches.
namespace fontFormats {
namespace {

using platform::display::BitmapData;
using platform::geom::Rectangle;
namespace num = platform::system::num;
using platform::system::Utf8;

// Nothing a definition says may reach past what a page can hold.
constexpr std::int64_t kFontValueLimit = BitmapData::kMaxSide;
constexpr std::int64_t kMaxCode = 0x10FFFF;

std::vector<char32_t> codePointsOf(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t pos = 0; pos < text.size();) out.push_back(Utf8::decode(text, pos));
  return out;
}

// Glyph records come from outside: a rectangle that is not wholly on the page (a missing page is 0 x 0, the
// loader's placeholder 32 x 32), or offsets no page could need, are dropped. The font reports them once,
// however many there are, so a broken definition cannot flood the trace.
class DroppedGlyphs {
 public:
  explicit DroppedGlyphs(const BitmapFont& font) {
    if (font.bitmap && !font.bitmap->isDisposed()) {
      pageWidth_ = font.bitmap->get_width();
      pageHeight_ = font.bitmap->get_height();
    }
  }

  bool accept(std::int64_t code, const Rectangle& r, std::int64_t xoffset = 0, std::int64_t yoffset = 0,
              std::int64_t xadvance = 0) {
    const bool finite = std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
    const bool onPage = finite && r.x >= 0 && r.y >= 0 && r.width >= 0 && r.height >= 0 &&
                        r.x + r.width <= pageWidth_ && r.y + r.height <= pageHeight_;
    const auto inRange = [](std::int64_t v) { return v >= -kFontValueLimit && v <= kFontValueLimit; };
    if (onPage && inRange(xoffset) && inRange(yoffset) && inRange(xadvance)) return true;
    if (dropped_++ == 0) {
      first_ = "code " + num::intToString(code) + " at " + num::numberToString(r.x) + ", " +
               num::numberToString(r.y) + " size " + num::numberToString(r.width) + " x " +
               num::numberToString(r.height);
      if (onPage) first_ += " with an offset or advance beyond " + num::intToString(kFontValueLimit);
    }
    return false;
  }

  // A record that names no usable character.
  void reject(const std::string& why) {
    if (dropped_++ == 0) first_ = why;
  }

  void report(const std::string& font, const std::string& in = {}) const {
    if (dropped_ == 0) return;
    TRACE(font + ": dropped " + num::intToString(dropped_) + " glyph" +
          (dropped_ == 1 ? "" : "s") + " off its " + num::intToString(pageWidth_) + " x " +
          num::intToString(pageHeight_) + " page or out of range (first: " + first_ + ")" + in);
  }

 private:
  int pageWidth_ = 0;
  int pageHeight_ = 0;
  std::int64_t dropped_ = 0;
  std::string first_;
};

// ---- AngelCode-style definitions ----

// Texts that a letter attribute may hold in place of the character itself.
struct LetterAlias {
  std::string_view text;
  char32_t code;
};
constexpr LetterAlias kLetterAliases[] = {
    {"&amp;", U'&'}, {"&gt;", U'>'}, {"&lt;", U'<'}, {"&quot;", U'"'}, {"space", U' '},
};

pugi::xml_node requiredChild(const pugi::xml_node& parent, const char* name) {
  pugi::xml_node child = parent.child(name);
  if (!child) throw std::runtime_error(std::string("bitmap font definition has no <") + name + "> element");
  return child;
}

const char* requiredText(const pugi::xml_node& node, const char* name) {
  pugi::xml_attribute attribute = node.attribute(name);
  if (!attribute)
    throw std::runtime_error(std::string("bitmap font definition: <") + node.name() + "> has no \"" + name +
                             "\" attribute");
  return attribute.value();
}

// The integer the text starts with; 0 when it starts with none.
std::int32_t leadingInt(const char* text) { return num::parseIntOr0(text); }
std::int32_t requiredInt(const pugi::xml_node& node, const char* name) { return leadingInt(requiredText(node, name)); }

// A char's field read once: the number its text starts with (NaN when none) and the integer it starts with.
struct FieldNumber {
  double number;
  std::optional<std::int32_t> integer;

  // The integer, unless the number is none ("NaN", "Infinity") or beyond 32 bits ("1e308", 2^32 + 67): cut to
  // its first digits or to 32 bits, that would be another number.
  std::optional<std::int32_t> within32Bits() const {
    if (!(number >= INT32_MIN && number <= INT32_MAX)) return std::nullopt;
    return integer.value_or(0);
  }
};

// White space as num's readers skip it: the space, and tab to carriage return. A digit fails the first test.
bool isSpace(char c) { return c <= ' ' && (c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t'); }

// The text as num::parseFloat and num::parseInt read it, in one pass where it is a short run of decimal digits
// (exact as a double), as nearly every field is; fractions, exponents, hexadecimal and long runs go to them.
FieldNumber readNumber(const char* text) {
  const char* at = text;
  while (isSpace(*at)) ++at;
  const bool negative = *at == '-';
  if (negative || *at == '+') ++at;
  const char* const first = at;
  std::uint64_t digits = 0;
  for (unsigned digit; (digit = static_cast<unsigned char>(*at) - unsigned('0')) <= 9; ++at)
    digits = digits * 10 + digit;
  constexpr std::ptrdiff_t kExactDigits = 15;
  switch (*at) {
    case '.':
    case 'e':
    case 'E':
    case 'x':
    case 'X':
      return {num::parseFloat(text), num::parseInt(text)};
    default:
      if (at - first > kExactDigits) return {num::parseFloat(text), num::parseInt(text)};
  }
  if (at == first) return {std::numeric_limits<double>::quiet_NaN(), std::nullopt};
  const auto magnitude = static_cast<double>(digits);
  const auto bits = static_cast<std::uint32_t>(digits);
  return {negative ? -magnitude : magnitude, static_cast<std::int32_t>(negative ? 0u - bits : bits)};
}

// Up to eight bytes of a name as one number, in the order they lie in memory, so that a switch picks a name; a
// longer name packs to 0, as the empty one does, and no field is named so. At run time the bytes are copied
// whole: a byte-by-byte loop would cost a comparison for each letter of each attribute's name.
constexpr std::uint64_t packedName(const char* name) {
  static_assert(std::endian::native == std::endian::little, "names are packed first byte lowest");
  std::uint64_t packed = 0;
  if (std::is_constant_evaluated()) {
    for (int i = 0; name[i] != '\0'; ++i) {
      if (i == 8) return 0;
      packed |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
    }
  } else if (const std::size_t length = std::strlen(name); length <= sizeof packed) {
    std::memcpy(&packed, name, length);
  }
  return packed;
}

// The attributes a char is read from, each the first of its name; null where the char has none.
struct CharFields {
  enum Field { kId, kX, kY, kWidth, kHeight, kXOffset, kYOffset, kXAdvance, kLetter, kCount, kOther = kCount };
  static constexpr const char* kNames[kCount] = {"id",      "x",       "y",        "width", "height",
                                                 "xoffset", "yoffset", "xadvance", "letter"};
  const char* text[kCount] = {};

  // One walk over the char's attributes: a lookup by name would walk them again for each field.
  explicit CharFields(const pugi::xml_node& element) {
    for (const pugi::xml_attribute& attribute : element.attributes()) {
      const Field field = fieldNamed(attribute.name());
      if (field != kOther && !text[field]) text[field] = attribute.value();
    }
  }

  static Field fieldNamed(const char* name) {
    switch (packedName(name)) {
      case packedName(kNames[kId]): return kId;
      case packedName(kNames[kX]): return kX;
      case packedName(kNames[kY]): return kY;
      case packedName(kNames[kWidth]): return kWidth;
      case packedName(kNames[kHeight]): return kHeight;
      case packedName(kNames[kXOffset]): return kXOffset;
      case packedName(kNames[kYOffset]): return kYOffset;
      case packedName(kNames[kXAdvance]): return kXAdvance;
      case packedName(kNames[kLetter]): return kLetter;
      default: return kOther;
    }
  }

  const char* required(Field field) const {
    if (!text[field])
      throw std::runtime_error(std::string("bitmap font definition: <char> has no \"") + kNames[field] +
                               "\" attribute");
    return text[field];
  }
};

class RefusedFields {
 public:
  std::int32_t read(const CharFields& fields, CharFields::Field field, std::int64_t code) {
    const char* text = fields.text[field];
    if (!text) return 0;
    if (const auto value = readNumber(text).within32Bits()) return *value;
    if (refused_++ == 0)
      first_ = "code " + num::intToString(code) + " " + CharFields::kNames[field] + " \"" + text +
               "\" is not a 32-bit number";
    return 0;
  }

  void report(const std::string& font, const std::string& in) const {
    if (refused_ == 0) return;
    TRACE(font + ": " + first_ + "; the default 0 is used" +
          (refused_ > 1 ? " (and in " + num::intToString(refused_ - 1) + " more fields)" : std::string()) + in);
  }

 private:
  std::int64_t refused_ = 0;
  std::string first_;
};
// A flag is off only when it reads as the integer 0 (a word such as "true" is on).
bool requiredFlag(const pugi::xml_node& node, const char* name) {
  return num::parseInt(requiredText(node, name)).value_or(1) != 0;
}

void readAngelCodeChars(BitmapFont& font, const pugi::xml_node& chars, DroppedGlyphs& dropped,
                        RefusedFields& refused, const std::string& where) {
  using Field = CharFields::Field;
  // Counted before a glyph is made: a definition may hold any number of them.
  std::int64_t count = 0;
  for (auto it = chars.children("char").begin(); it != chars.children("char").end(); ++it) ++count;
  std::int64_t left = core::limits::bounded(core::limits::FONT_GLYPHS, count, where);
  for (const pugi::xml_node& element : chars.children("char")) {
    if (left-- == 0) break;
    const CharFields fields(element);
    const char* const id = fields.text[Field::kId];
    const FieldNumber idNumber = readNumber(id ? id : "");
    const std::int64_t idCode = id ? idNumber.integer.value_or(0) : -1;
    std::int32_t box[4];
    constexpr Field boxFields[] = {Field::kX, Field::kY, Field::kWidth, Field::kHeight};
    bool boxed = true;
    for (int i = 0; i < 4 && boxed; ++i) {
      const char* text = fields.required(boxFields[i]);
      const FieldNumber number = readNumber(text);
      const auto value = number.within32Bits();
      box[i] = value.value_or(0);
      // No number at all reads as 0, as ever: a 0 x 0 glyph is dropped without a word.
      boxed = value || std::isnan(number.number);
      if (!boxed)
        dropped.reject("code " + num::intToString(idCode) + " " + CharFields::kNames[boxFields[i]] + " \"" + text +
                       "\" is not a 32-bit number");
    }
    if (!boxed) continue;
    const std::int32_t width = box[2];
    const std::int32_t height = box[3];
    const Rectangle rect(box[0], box[1], width, height);
    const std::int32_t xoffset = refused.read(fields, Field::kXOffset, idCode);
    const std::int32_t yoffset = refused.read(fields, Field::kYOffset, idCode);
    const std::int32_t xadvance = refused.read(fields, Field::kXAdvance, idCode);

    const char* const letter = fields.text[Field::kLetter];
    std::int64_t code = -1;
    if (!letter && id) {
      code = idCode;
      // Read whole: 2^32 + 67 is no 'C'.
      if (const double whole = idNumber.number; code != -1 && (whole < 0 || whole > kMaxCode)) {
        dropped.reject(std::string("id \"") + id + "\" is not a character code");
        continue;
      }
    }
    if (code == -1 && !letter) throw std::runtime_error("Invalid font xml data!");
    if (letter) {
      std::string_view text = letter;
      for (const auto& alias : kLetterAliases)
        if (text == alias.text) code = alias.code;
      if (code == -1) {
        if (text.empty()) {
          dropped.reject("a char with an empty letter");
          continue;
        }
        std::size_t pos = 0;
        code = Utf8::decode(text, pos);
      }
    }
    if (!dropped.accept(code, rect, xoffset, yoffset, xadvance)) continue;

    font.minOffsetX = std::min(font.minOffsetX, xoffset);
    font.addGlyphFrame(static_cast<std::int32_t>(code), rect, xoffset, yoffset, xadvance);
    if (code == BitmapFont::spaceCode)
      font.spaceWidth = xadvance;
    else
      font.lineHeight = std::max(font.lineHeight, height + yoffset);
  }
}

}  // namespace
}  // namespace fontFormats

std::shared_ptr<BitmapFont> BitmapFont::fromAngelCode(const BitmapPtr& page, const pugi::xml_document& description,
                                                      const std::string& source) {
  using namespace fontFormats;
  const pugi::xml_node root = description.document_element();
  const pugi::xml_node info = requiredChild(root, "info");
  const std::string name = requiredText(info, "face");
  if (auto cached = get(name)) return cached;

  auto font = create(name, page);
  const std::int32_t lineHeight = requiredInt(requiredChild(root, "common"), "lineHeight");
  font->size = requiredInt(info, "size");
  font->fontName = name;
  font->bold = requiredFlag(info, "bold");
  font->italic = requiredFlag(info, "italic");
  const pugi::xml_node chars = requiredChild(root, "chars");
  font->lineHeight = static_cast<std::int32_t>(std::clamp<std::int64_t>(lineHeight, 0, kFontValueLimit));
  if (font->lineHeight != lineHeight)
    TRACE("bitmap font \"" + name + "\": lineHeight " + num::intToString(lineHeight) + " out of range, using " +
          num::intToString(font->lineHeight));

  // The traces name the font, then its file.
  const std::string traced = "bitmap font \"" + name + "\"";
  const std::string in = source.empty() ? "" : " (" + source + ")";
  DroppedGlyphs dropped(*font);
  RefusedFields refused;
  const auto report = [&] {
    refused.report(traced, in);
    dropped.report(traced, in);
  };
  try {
    readAngelCodeChars(*font, chars, dropped, refused, traced + " chars" + in);
  } catch (...) {
    report();
    throw;
  }
  report();
  return font;
}

// ---- glyph sheets ----

std::shared_ptr<BitmapFont> BitmapFont::fromXNA(const std::string& name, const BitmapPtr& sheet,
                                                const std::optional<std::string>& letters,
                                                std::uint32_t glyphBGColor) {
  using namespace fontFormats;
  if (auto cached = get(name)) return cached;
  const std::vector<char32_t> codes = codePointsOf(letters ? *letters : DEFAULT_GLYPHS);
  auto font = create(name, sheet);
  font->fontName = name;
  if (!sheet) return font;

  const int width = sheet->get_width();
  const int height = sheet->get_height();
  const std::uint32_t background = sheet->getPixel(0, 0);
  const auto ink = [&](int x, int y) { return sheet->getPixel(x, y) != background; };
  std::size_t index = 0;
  for (int y = 0; y < height && index < codes.size();) {
    int rowHeight = 0;
    for (int x = 0; x < width && index < codes.size(); ++x) {
      if (!ink(x, y)) continue;
      // A box that runs into the sheet's edge ends there.
      int boxWidth = 1;
      while (x + boxWidth < width && ink(x + boxWidth, y)) ++boxWidth;
      int boxHeight = 1;
      while (y + boxHeight < height && ink(x, y + boxHeight)) ++boxHeight;
      const auto code = static_cast<std::int32_t>(codes[index]);
      font->addGlyphFrame(code, Rectangle(x, y, boxWidth, boxHeight), 0, 0, boxWidth);
      if (code == spaceCode) font->spaceWidth = boxWidth;
      rowHeight = std::max(rowHeight, boxHeight);
      font->size = std::max(font->size, boxHeight);
      x += boxWidth;
      ++index;
    }
    y += rowHeight + 1;
  }
  font->lineHeight = font->size;

  replaceColor(sheet, sheet->getPixel32(0, 0), 0x00000000);
  if (glyphBGColor != 0) replaceColor(sheet, glyphBGColor, 0x00000000);
  return font;
}

std::shared_ptr<BitmapFont> BitmapFont::fromMonospace(const std::string& name, const BitmapPtr& sheet,
                                                      const std::optional<std::string>& letters,
                                                      const platform::geom::Point& charSize,
                                                      platform::geom::Rectangle* region,
                                                      const std::optional<platform::geom::Point>& spacing) {
  using namespace fontFormats;
  if (auto cached = get(name)) return cached;
  const std::vector<char32_t> codes = codePointsOf(letters ? *letters : DEFAULT_GLYPHS);
  const double sheetWidth = sheet ? sheet->get_width() : 0;
  const double sheetHeight = sheet ? sheet->get_height() : 0;
  Rectangle bounds(0, 0, sheetWidth, sheetHeight);
  Rectangle& area = region ? *region : bounds;
  if (area.width == 0 || area.get_right() > sheetWidth) area.width = sheetWidth - area.x;
  if (area.height == 0 || area.get_bottom() > sheetHeight) area.height = sheetHeight - area.y;
  const platform::geom::Point gap = spacing.value_or(platform::geom::Point(0, 0));

  const std::int64_t areaWidth = num::toInt(area.width);
  const std::int64_t areaHeight = num::toInt(area.height);
  const std::int64_t startX = num::toInt(area.x);
  const std::int64_t startY = num::toInt(area.y);
  const std::int64_t gapX = num::toInt(gap.x);
  const std::int64_t gapY = num::toInt(gap.y);
  const std::int64_t cellWidth = num::toInt(charSize.x);
  const std::int64_t cellHeight = num::toInt(charSize.y);
  const std::int64_t stepX = cellWidth + gapX;
  const std::int64_t stepY = cellHeight + gapY;
  if ((cellWidth != 0 && stepX <= 0) || (cellHeight != 0 && stepY <= 0)) {
    TRACE("bitmap font \"" + name + "\": a cell of " + num::intToString(cellWidth) + " x " +
          num::intToString(cellHeight) + " with spacing " + num::intToString(gapX) + ", " + num::intToString(gapY) +
          " does not step forward; no font made");
    return nullptr;
  }
  const std::int64_t rows = cellHeight == 0 ? 1 : (areaHeight + gapY) / stepY;
  const std::int64_t columns = cellWidth == 0 ? 1 : (areaWidth + gapX) / stepX;

  auto font = create(name, sheet);
  font->fontName = name;
  font->size = font->lineHeight = static_cast<std::int32_t>(cellHeight);
  font->spaceWidth = static_cast<std::int32_t>(cellWidth);
  DroppedGlyphs dropped(*font);
  std::size_t index = 0;
  for (std::int64_t r = 0; r < rows && columns > 0 && index < codes.size(); ++r) {
    for (std::int64_t c = 0; c < columns && index < codes.size(); ++c) {
      const auto code = static_cast<std::int32_t>(codes[index++]);
      const Rectangle cell(double(startX + c * stepX), double(startY + r * stepY), double(cellWidth),
                           double(cellHeight));
      if (dropped.accept(code, cell)) font->addGlyphFrame(code, cell, 0, 0, static_cast<std::int32_t>(cellWidth));
    }
  }
  dropped.report("bitmap font \"" + name + "\"");
  return font;
}

std::shared_ptr<BitmapFont> BitmapFont::getDefaultFont() {
  using namespace fontFormats;
  if (auto cached = get(defaultFontKey)) return cached;
  auto sheet = std::make_shared<BitmapData>(700, 9, true, 0xFF888888);
  std::string letters;
  const std::string_view data = defaultFontData;
  // Each glyph sits in a 7-pixel slot with a background margin above and on its left; its no-ink pixels still
  // belong to its box, so the sheet reader measures the whole glyph.
  int n = 0;
  for (std::size_t pos = 0; pos + 3 <= data.size(); ++n) {
    letters += data[pos];
    const int width = data[pos + 1] - '0';
    const int height = data[pos + 2] - '0';
    pos += 3;
    for (int py = 0; py < height; ++py)
      for (int px = 0; px < width && pos < data.size(); ++px, ++pos)
        sheet->setPixel32(1 + 7 * n + px, 1 + py, data[pos] == '1' ? 0xFFFFFFFF : 0x00000000);
  }
  return fromXNA(defaultFontKey, sheet, letters);
}

BitmapFont::BitmapPtr BitmapFont::replaceColor(const BitmapPtr& image, std::uint32_t color, std::uint32_t replacement) {
  if (!image) return image;
  image->lock();
  const int width = image->get_width();
  const int height = image->get_height();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (image->getPixel32(x, y) == color) image->setPixel32(x, y, replacement);
  image->unlock();
  return image;
}

}  // namespace bitmapFont
