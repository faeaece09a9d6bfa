#pragma once
// One prepared glyph image of a glyph collection: scaled and tinted once.
#include <cstdint>
#include <memory>

#include "platform/geom/Rectangle.hpp"

namespace platform::display {
class BitmapData;
}

namespace bitmapFont {

class BitmapGlyph {
 public:
  BitmapGlyph(std::int32_t charCode, const std::shared_ptr<platform::display::BitmapData>& bitmap,
              std::int32_t offsetX = 0, std::int32_t offsetY = 0, std::int32_t xAdvance = 0);
  void dispose();

  std::int32_t charCode;
  std::shared_ptr<platform::display::BitmapData> bitmap;
  std::int32_t offsetX;
  std::int32_t offsetY;
  std::int32_t xAdvance;
  platform::geom::Rectangle rect;
};

}  // namespace bitmapFont
