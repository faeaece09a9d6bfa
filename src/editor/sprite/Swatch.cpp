/*
 * Draws a colour cell into one child shape, which is cleared and filled again whenever the colour
 * is set. The cell size is static and shared, so a registered reset puts it back to 30 by 22.
 */
#include "editor/sprite/Swatch.hpp"

#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/system/Resets.hpp"

namespace ui::imageeditor {

double Swatch::WIDTH = 30;
std::uint32_t Swatch::HEIGHT = 22;

namespace {
const platform::system::ResetRegistration resetOfSwatch{"ui::imageeditor::Swatch", [] {
                                                          Swatch::WIDTH = 30;
                                                          Swatch::HEIGHT = 22;
                                                        }};
}  // namespace

std::shared_ptr<Swatch> Swatch::create(std::int32_t color) {
  auto swatch = std::make_shared<Swatch>();
  swatch->set_color(color);
  swatch->set_buttonMode(true);
  return swatch;
}

Swatch::Swatch() : child(std::make_shared<platform::display::Shape>()) {}

std::int32_t Swatch::set_color(std::int32_t color) {
  _color = color;
  draw();
  return color;
}

void Swatch::draw() {
  auto& g = child->get_graphics();
  g.clear();
  // The mask drops the alpha byte for drawing only: 0x80FF0000 is painted as solid 0xFF0000, while
  // _color keeps all four bytes.
  g.beginFill(static_cast<std::uint32_t>(_color) & 0xFFFFFF, 1);
  g.drawRoundRect(0, 0, WIDTH, HEIGHT, 8, 8);
  g.endFill();
  addChild(child);
}

}  // namespace ui::imageeditor
