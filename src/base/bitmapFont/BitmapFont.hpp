#pragma once
// One bitmap font: a page image holding every glyph, one frame per character code, and a tile set over
// the page in which every glyph is one tile, so text is drawn by placing tiles and never by copying
// glyphs. Every font enters the process-wide cache by name the moment it is made; the first font stored
// under a name stays until it is removed.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/bitmapFont/BitmapGlyphFrame.hpp"
#include "platform/geom/Point.hpp"
#include "platform/geom/Rectangle.hpp"

namespace pugi {
class xml_document;
}

namespace platform::display {
class BitmapData;
class Tilemap;
class Tileset;
}  // namespace platform::display

namespace bitmapFont {

class BitmapFont : public std::enable_shared_from_this<BitmapFont> {
 public:
  using BitmapPtr = std::shared_ptr<platform::display::BitmapData>;

  static constexpr std::int32_t spaceCode = 32;
  static constexpr std::int32_t tabCode = 9;
  static constexpr std::int32_t newLineCode = 10;
  static constexpr const char* defaultFontKey = "defaultFontKey";
  // The built-in pixel font's stored form: 96 entries of character, width digit, height digit, bits.
  static const std::string defaultFontData;
  // Codes 32 to 126 in code order: the sheet readers' letters when none are given.
  static const std::string DEFAULT_GLYPHS;
  static std::map<std::string, std::shared_ptr<BitmapFont>> fonts;

  // Makes the font (page given, no frames yet) and stores it under `name` unless the name is taken.
  static std::shared_ptr<BitmapFont> create(const std::string& name, const BitmapPtr& page);
  BitmapFont(const std::string& name, const BitmapPtr& page);  // use create()
  ~BitmapFont();

  // Zero-sized rectangles and a second frame for a code are dropped silently.
  void addGlyphFrame(std::int32_t charCode, const platform::geom::Rectangle& rect, std::int32_t xoffset = 0,
                     std::int32_t yoffset = 0, std::int32_t xadvance = 0);
  // The frame of a code, or null. Hot: text layout asks once per character.
  const BitmapGlyphFrame* glyph(std::int32_t code) const {
    if (code >= 0 && code < kDirect) return direct_[code];
    auto it = glyphs.find(code);
    return it == glyphs.end() ? nullptr : it->second.get();
  }
  // Releases page, tile set, tile map and frames; the font stays cached until remove/clearFonts.
  void dispose();
  bool isDisposed() const { return !tileset; }

  static void store(const std::string& name, const std::shared_ptr<BitmapFont>& font);
  static std::shared_ptr<BitmapFont> get(const std::string& name);
  // Uncaches and disposes.
  static void remove(const std::string& name);
  static void clearFonts();

  // --- readers ---
  // AngelCode-style XML definition over a page. Raises std::runtime_error on a definition it cannot
  // read ("Invalid font xml data!" for a char with neither letter nor id, or a missing element or
  // attribute); the caller decides what to do with the half-read font, which is already cached. A char
  // whose rectangle is not wholly on the page (none counts as 0 x 0), or whose offsets reach past any page
  // size, is dropped; the font traces its dropped chars once. Chars beyond core::limits::FONT_GLYPHS are not
  // read, and an offset or advance that is no whole number takes 0; the traces name `source`, the file.
  static std::shared_ptr<BitmapFont> fromAngelCode(const BitmapPtr& page, const pugi::xml_document& description,
                                                   const std::string& source = {});
  // Boxes of non-background pixels read in rows; a box that reaches the sheet's edge ends there. Letters
  // are UTF-8, one glyph per code point.
  static std::shared_ptr<BitmapFont> fromXNA(const std::string& name, const BitmapPtr& sheet,
                                             const std::optional<std::string>& letters = std::nullopt,
                                             std::uint32_t glyphBGColor = 0);
  // A grid of equal cells; a region given is widened in place when it is empty or reaches past the
  // sheet. A zero or negative cell step is refused (traced, null).
  static std::shared_ptr<BitmapFont> fromMonospace(const std::string& name, const BitmapPtr& sheet,
                                                   const std::optional<std::string>& letters,
                                                   const platform::geom::Point& charSize,
                                                   platform::geom::Rectangle* region = nullptr,
                                                   const std::optional<platform::geom::Point>& spacing = std::nullopt);
  // The built-in pixel font, cached under "defaultFontKey".
  static std::shared_ptr<BitmapFont> getDefaultFont();
  static BitmapPtr replaceColor(const BitmapPtr& image, std::uint32_t color, std::uint32_t replacement);

  std::int32_t size = 0;
  std::int32_t lineHeight = 0;
  bool bold = false;
  bool italic = false;
  // Empty after dispose.
  std::string fontName;
  std::int32_t minOffsetX = 0;
  std::int32_t spaceWidth = 0;
  BitmapPtr bitmap;
  std::map<std::int32_t, BitmapGlyphFramePtr> glyphs;
  std::shared_ptr<platform::display::Tilemap> tilemap;
  std::shared_ptr<platform::display::Tileset> tileset;

 private:
  // Codes below this are looked up in an array (Latin-1 covers the packaged fonts).
  static constexpr std::int32_t kDirect = 256;
  const BitmapGlyphFrame* direct_[kDirect] = {};
};

using BitmapFontPtr = std::shared_ptr<BitmapFont>;

}  // namespace bitmapFont
