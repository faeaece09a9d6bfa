/*
 * Cuts one glyph's image out of the font's page on the first get_bitmap call and returns that same
 * image until dispose, which drops the rectangle too, so later calls give null.
 */
#include "base/bitmapFont/BitmapGlyphFrame.hpp"

#include <algorithm>
#include <cmath>

#include "base/bitmapFont/BitmapFont.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/system/Num.hpp"

namespace bitmapFont {

BitmapGlyphFrame::BitmapGlyphFrame(const std::shared_ptr<BitmapFont>& font) : parent(font) {}

BitmapGlyphFrame::~BitmapGlyphFrame() = default;

std::shared_ptr<platform::display::BitmapData> BitmapGlyphFrame::get_bitmap() {
  if (_bitmap) return _bitmap;
  if (!rect) return nullptr;
  // Any rectangle can reach here, so the sizes go through the one safe conversion.
  const int w = std::max(1, platform::system::num::toInt(std::ceil(rect->width)));
  const int h = std::max(1, platform::system::num::toInt(std::ceil(rect->height)));
  _bitmap = std::make_shared<platform::display::BitmapData>(w, h, true, 0x00000000);
  // If the font or its page is gone, the image stays fully transparent, and that blank is kept for
  // later calls as well.
  if (auto font = parent.lock(); font && font->bitmap)
    _bitmap->copyPixels(font->bitmap, *rect, platform::geom::Point(0, 0));
  return _bitmap;
}

void BitmapGlyphFrame::dispose() {
  rect.reset();
  if (_bitmap) _bitmap->dispose();
  _bitmap.reset();
}

}  // namespace bitmapFont
