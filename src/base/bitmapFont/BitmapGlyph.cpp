/*
 * Pairs a glyph's finished image with its offsets and advance; the rectangle is read from the
 * image once, at construction, and dispose also disposes the shared image itself.
 */
#include "base/bitmapFont/BitmapGlyph.hpp"

#include "platform/display/BitmapData.hpp"

namespace bitmapFont {

BitmapGlyph::BitmapGlyph(std::int32_t charCode, const std::shared_ptr<platform::display::BitmapData>& bitmap,
                         std::int32_t offsetX, std::int32_t offsetY, std::int32_t xAdvance)
    : charCode(charCode), bitmap(bitmap), offsetX(offsetX), offsetY(offsetY), xAdvance(xAdvance),
      rect(bitmap ? bitmap->get_rect() : platform::geom::Rectangle()) {}

void BitmapGlyph::dispose() {
  if (bitmap) bitmap->dispose();
  bitmap.reset();
}

}  // namespace bitmapFont
