/*
 * Renders two crossed gradients into one shared bitmap. The reset hook drops that bitmap, so
 * buildGradients has to run again before the overlay is used after a reset.
 */
#include "ui/imageeditor/ColorPicker.hpp"

#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/geom/Matrix.hpp"
#include "platform/system/Resets.hpp"

namespace ui::imageeditor {

using platform::display::BitmapData;

std::shared_ptr<BitmapData> ColorPicker::overlay;

namespace {
const platform::system::ResetRegistration resetOfColorPicker{
    "ui::imageeditor::ColorPicker", [] { ColorPicker::overlay = nullptr; }};
}  // namespace

void ColorPicker::buildGradients() {
  using platform::display::GradientType;
  const double size = RECT_SIZE;
  // Starts with zero alpha, so the bitmap holds nothing but what the two gradients add.
  overlay = std::make_shared<BitmapData>(RECT_SIZE, RECT_SIZE, true, 0x00FFFFFF);

  auto shape = std::make_shared<platform::display::Shape>();
  auto& g = shape->get_graphics();
  platform::geom::Matrix box;
  box.createGradientBox(size, size, 0, 0, 0);
  // White goes from alpha 1 at the left edge to 0 at the right, about 0.5 at x = 65.
  g.beginGradientFill(GradientType::LINEAR, {0xFFFFFF, 0xFFFFFF}, {1, 0}, {0, 255}, box);
  g.drawRect(0, 0, size, size);
  g.endFill();
  // A hair under a quarter turn, as the picker has always drawn it.
  box.createGradientBox(size, size, 1.5705, 0, 0);
  // Black goes on second so that it covers the white: the bottom edge ends up black at both sides.
  g.beginGradientFill(GradientType::LINEAR, {0x000000, 0x000000}, {0, 1}, {0, 255}, box);
  g.drawRect(0, 0, size, size);
  g.endFill();
  overlay->draw(std::static_pointer_cast<platform::display::DisplayObject>(shape));
}

}  // namespace ui::imageeditor
