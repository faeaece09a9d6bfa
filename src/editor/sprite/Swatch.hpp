#pragma once
// One clickable colour cell: an opaque rounded rectangle of the colour, at the size shared by every cell
// (WIDTH × HEIGHT, read at each drawing: an owner sets it just before it builds its cells).
#include <cstdint>
#include <memory>

#include "platform/display/Sprite.hpp"

namespace platform::display {
class Shape;
}

namespace ui::imageeditor {

class Swatch : public platform::display::Sprite {
 public:
  static double WIDTH;
  static std::uint32_t HEIGHT;

  static std::shared_ptr<Swatch> create(std::int32_t color);
  Swatch();  // use create()

  std::int32_t get_color() const { return _color; }
  // Stores the colour (alpha byte included) and redraws the cell.
  std::int32_t set_color(std::int32_t color);
  // Repaints at the current shared size, the colour made opaque.
  void draw();

  std::shared_ptr<platform::display::Shape> child;

 private:
  std::int32_t _color = 0;
};

}  // namespace ui::imageeditor
