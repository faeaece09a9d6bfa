#pragma once
// Where one glyph lies in its font's page. The glyph's own image is cut out of the page only when
// asked for, once.
#include <cstdint>
#include <memory>

#include "platform/geom/Rectangle.hpp"

namespace platform::display {
class BitmapData;
}

namespace bitmapFont {

class BitmapFont;

class BitmapGlyphFrame {
 public:
  // Only BitmapFont::addGlyphFrame makes frames.
  explicit BitmapGlyphFrame(const std::shared_ptr<BitmapFont>& font);
  ~BitmapGlyphFrame();

  // The glyph as an image of its own, ceil(width) x ceil(height), made on first use.
  std::shared_ptr<platform::display::BitmapData> get_bitmap();
  void dispose();

  // Held weakly: the font owns its frames.
  std::weak_ptr<BitmapFont> parent;
  std::int32_t charCode = 0;
  std::int32_t xoffset = 0;
  std::int32_t yoffset = 0;
  std::int32_t xadvance = 0;
  // Null after dispose.
  std::shared_ptr<platform::geom::Rectangle> rect;
  std::int32_t tileID = 0;

 private:
  std::shared_ptr<platform::display::BitmapData> _bitmap;
};

using BitmapGlyphFramePtr = std::shared_ptr<BitmapGlyphFrame>;

}  // namespace bitmapFont
