#pragma once
// A bitmap font made in code and put into the label font cache, for tests that need a loaded font without
// the packaged files: line height 40, every printable code a 12 × 14 glyph in its own 16-pixel cell,
// advancing 13.
#include <memory>
#include <string>

#include "base/bitmapFont/BitmapFont.hpp"
#include "platform/display/BitmapData.hpp"
#include "widgets/BitmapLabel.hpp"

namespace testfonts {

inline std::shared_ptr<bitmapFont::BitmapFont> cacheCodeFont(const std::string& name) {
  auto page = std::make_shared<platform::display::BitmapData>(256, 256, true, 0xFFFFFFFF);
  auto font = bitmapFont::BitmapFont::create(name, page);
  font->lineHeight = 40;
  font->size = 40;
  font->spaceWidth = 10;
  for (int code = 33; code < 127; ++code)
    font->addGlyphFrame(code, platform::geom::Rectangle((code % 16) * 16, (code / 16) * 16, 12, 14), 0, 0, 13);
  ui::BitmapLabel::fontCache[name] = font;
  return font;
}

}  // namespace testfonts
