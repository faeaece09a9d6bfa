/*
 * Makes a separate image for each glyph of a font that has one. The constructor fixes colour and
 * scale and runs prepareGlyphs, which takes each frame's cut-out image, draws it scaled and tinted
 * into a new bitmap and files the result in both glyphs and glyphMap. Disposing releases these
 * images but only lets go of the font.
 */
#include "base/bitmapFont/BitmapGlyphCollection.hpp"

#include <algorithm>
#include <cmath>

#include "base/bitmapFont/BitmapFont.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/geom/ColorTransform.hpp"
#include "platform/geom/Matrix.hpp"
#include "platform/system/Num.hpp"

namespace bitmapFont {

BitmapGlyphCollection::BitmapGlyphCollection(const std::shared_ptr<BitmapFont>& font, double scale, std::uint32_t color,
                                             bool useColor, bool smoothing)
    : color(useColor ? color : 0xFFFFFFFF), scale(scale), font(font) {
  minOffsetX = font ? scale * font->minOffsetX : 0;
  prepareGlyphs(smoothing);
}

void BitmapGlyphCollection::prepareGlyphs(bool smoothing) {
  if (!font) return;
  platform::geom::Matrix matrix;
  matrix.scale(scale, scale);
  // The colour is read as ARGB, one factor per byte: 0x80FF0000 gives red 1, green and blue 0, and
  // alpha 128/255, about 0.5.
  const platform::geom::ColorTransform tint(((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                                            (color & 0xFF) / 255.0, ((color >> 24) & 0xFF) / 255.0);
  spaceWidth = font->spaceWidth * scale;
  // Offsets round up like sizes: at scale 0.5 an offset of 3 becomes 2 and one of -3 becomes -1.
  const auto scaledCeil = [this](double value) { return platform::system::num::toInt(std::ceil(value * scale)); };
  for (const auto& [code, frame] : font->glyphs) {
    auto image = frame->get_bitmap();
    if (!image) continue;
    // Even a glyph scaled to nothing keeps one pixel.
    const int width = std::max(1, scaledCeil(image->get_width()));
    const int height = std::max(1, scaledCeil(image->get_height()));
    auto scaled = std::make_shared<platform::display::BitmapData>(width, height, true, 0x00000000);
    scaled->draw(image, matrix, tint, platform::display::BlendMode::NORMAL, std::nullopt, smoothing);
    auto glyph = std::make_shared<BitmapGlyph>(code, scaled, scaledCeil(frame->xoffset),
                                               scaledCeil(frame->yoffset), scaledCeil(frame->xadvance));
    glyphs.push_back(glyph);
    glyphMap[code] = glyph;
  }
}

void BitmapGlyphCollection::dispose() {
  for (auto& glyph : glyphs)
    if (glyph) glyph->dispose();
  glyphs.clear();
  glyphMap.clear();
  font.reset();
}

}  // namespace bitmapFont
