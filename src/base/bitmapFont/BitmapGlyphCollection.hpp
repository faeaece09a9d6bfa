#pragma once
// The glyphs of one font as separate images, scaled and tinted once when the collection is made, for
// callers that want glyph images rather than tiles.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/bitmapFont/BitmapGlyph.hpp"

namespace bitmapFont {

class BitmapFont;

class BitmapGlyphCollection {
 public:
  BitmapGlyphCollection(const std::shared_ptr<BitmapFont>& font, double scale, std::uint32_t color,
                        bool useColor = true, bool smoothing = true);
  void prepareGlyphs(bool smoothing = true);
  void dispose();

  double minOffsetX = 0;
  std::map<std::int32_t, std::shared_ptr<BitmapGlyph>> glyphMap;
  std::vector<std::shared_ptr<BitmapGlyph>> glyphs;
  std::uint32_t color = 0xFFFFFFFF;
  double scale = 1;
  double spaceWidth = 0;
  std::shared_ptr<BitmapFont> font;
};

}  // namespace bitmapFont
