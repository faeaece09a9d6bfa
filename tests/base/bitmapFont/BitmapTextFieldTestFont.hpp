#pragma once
// Small fonts made in code for the text field's tests: every glyph a solid white block on one page.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/bitmapFont/BitmapFont.hpp"
#include "base/bitmapFont/BitmapTextField.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/TileContainer.hpp"

namespace bitmap_text_test {

struct Glyph {
  std::int32_t code;
  int width, height;
  int xoffset, yoffset, xadvance;
};

// Glyphs side by side on one page, with a gutter between them.
inline std::shared_ptr<bitmapFont::BitmapFont> makeFont(const std::string& name, const std::vector<Glyph>& glyphs,
                                                        int lineHeight, int spaceWidth, int minOffsetX = 0) {
  int width = 1, height = 1;
  for (const auto& g : glyphs) {
    width += g.width + 1;
    height = std::max(height, g.height);
  }
  auto page = std::make_shared<platform::display::BitmapData>(width, height, true, 0);
  auto font = bitmapFont::BitmapFont::create(name, page);
  int x = 0;
  for (const auto& g : glyphs) {
    const platform::geom::Rectangle rect(x, 0, g.width, g.height);
    page->fillRect(rect, 0xFFFFFFFF);
    font->addGlyphFrame(g.code, rect, g.xoffset, g.yoffset, g.xadvance);
    x += g.width + 1;
  }
  font->lineHeight = lineHeight;
  font->spaceWidth = spaceWidth;
  font->minOffsetX = minOffsetX;
  return font;
}

// a–z, "-" and é: 10 wide advances over 8 × 10 images; space 10; line height 12. Widths are easy sums.
inline std::shared_ptr<bitmapFont::BitmapFont> tenFont(int minOffsetX = 0) {
  std::vector<Glyph> glyphs;
  for (char c = 'a'; c <= 'z'; ++c) glyphs.push_back({c, 8, 10, 0, 0, 10});
  glyphs.push_back({'-', 8, 10, 0, 0, 10});
  glyphs.push_back({0xE9, 8, 10, 0, 0, 10});
  return makeFont("ten", glyphs, 12, 10, minOffsetX);
}

using Configure = std::function<void(bitmapFont::BitmapTextField&)>;

// A field over `font` whose settings are all made before its text is laid out and drawn, once.
inline std::shared_ptr<bitmapFont::BitmapTextField> fieldWith(
    const std::string& text, const Configure& configure, std::shared_ptr<bitmapFont::BitmapFont> font = tenFont()) {
  auto field = bitmapFont::BitmapTextField::create(font);
  field->set_updateImmediately(false);
  if (configure) configure(*field);
  field->set_text(text);
  field->set_updateImmediately(true);
  return field;
}

// Tile positions of a container, in order.
inline std::vector<std::pair<double, double>> positions(const platform::display::TileContainer& container) {
  std::vector<std::pair<double, double>> out;
  for (const auto& t : container.tiles()) out.emplace_back(t->get_x(), t->get_y());
  return out;
}

}  // namespace bitmap_text_test
