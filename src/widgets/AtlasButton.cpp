/*
 * Draws a push button whose icon is one cell cut from a larger atlas image, with an optional label
 * and a nine-slice background. Setting the atlas or the label alignment stores the values and
 * invalidates the button; draw later rebuilds the picture from them. Hover and selection work
 * without a redraw: they swap the colour transform between hlXform, when there is one, and a
 * shared neutral transform.
 */
#include "widgets/AtlasButton.hpp"

#include <algorithm>
#include <cmath>

#include "platform/display/BitmapData.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/geom/Matrix.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/components/DrawableSize.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/Style.hpp"

namespace ui {

std::shared_ptr<AtlasButton> AtlasButton::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                                 double xpos, double ypos, const std::string& label,
                                                 const platform::events::Listener& onClick, bool drawBackground,
                                                 std::int32_t iconX, std::int32_t width, std::int32_t height,
                                                 std::shared_ptr<com::corvix::components::NineSlice> slices) {
  auto button = com::corvix::components::makeWidget<AtlasButton>(parent, xpos, ypos, label, drawBackground, iconX,
                                                                 width, height, std::move(slices));
  if (onClick) button->addEventListener(platform::events::MouseEvent::CLICK, onClick);
  return button;
}

AtlasButton::AtlasButton(const std::string& label, bool drawBackground_, std::int32_t iconX_, std::int32_t width,
                         std::int32_t height, std::shared_ptr<com::corvix::components::NineSlice> slices)
    : PushButton(label, width, height), iconX(iconX_), drawBackground(drawBackground_) {
  // Without slices of its own the button takes the medium set of the shared style.
  nineSlices = slices ? std::move(slices) : com::corvix::components::Style::medSlices;
  highlightOnRollover = false;
}

const platform::geom::ColorTransform& AtlasButton::nulXform() {
  static const platform::geom::ColorTransform neutral;
  return neutral;
}

// A null image is allowed: draw then clears the old icon and fills nothing.
void AtlasButton::setAtlas(const std::shared_ptr<platform::display::BitmapData>& image, std::int32_t x,
                           std::int32_t y, const math::Size& pixel, const math::Size& display) {
  atlas = image;
  atlasX = x;
  atlasY = y;
  pixelSize = pixel;
  iconDisplaySize = display;
  invalidate();
}

void AtlasButton::onMouseOver(platform::events::MouseEvent& event) {
  PushButton::onMouseOver(event);
  if (hlXform) set_colorTransform(*hlXform);
}

void AtlasButton::onMouseOut(platform::events::MouseEvent& event) {
  PushButton::onMouseOut(event);
  // A selected button keeps its highlight when the pointer leaves.
  if (hlXform && !_selected) set_colorTransform(nulXform());
}

// A button that is not a toggle turns true into false, so the returned value can differ from the
// one passed in.
bool AtlasButton::set_selected(bool value) {
  if (!_toggle) value = false;
  _selected = value;
  _down = _selected;
  if (_selected && !suppressToggleHighlight && hlXform)
    set_colorTransform(*hlXform);
  else
    set_colorTransform(nulXform());
  return value;
}

IconButtonAlign AtlasButton::set_labelAlign(IconButtonAlign align) {
  _labelAlign = align;
  invalidate();
  return align;
}

void AtlasButton::draw() {
  Component::draw();
  // A rejected size returns before the clear, so the previous icon drawing stays.
  if (!com::corvix::components::drawableSize(_width, _height, "AtlasButton")) return;
  const double w = iconDisplaySize.get_w();
  const double h = iconDisplaySize.get_h();
  const auto [x, y] = fitPicture(_width, _height, w, h);
  auto& g = get_graphics();
  g.clear();
  if (atlas) {
    // Atlas pixel (atlasX, atlasY) falls on (x, y); the rectangle shows only the cell.
    platform::geom::Matrix m;
    // With atlasX 64 and x 10 the image shifts by -54, which puts atlas column 64 at 10.
    m.translate(x - atlasX, y - atlasY);
    g.beginBitmapFill(atlas, m, false, false);
    g.drawRect(x, y, w, h);
    g.endFill();
  }
  if (drawLabel) {
    _label->set_visible(true);
    _label->set_text(_labelText);
    _label->set_textAlign(_labelAlign == IconButtonAlign::LabelRight ? "left" : "center");
  } else {
    _label->set_visible(false);
  }
  // Without a background the slices stay displayed at one percent alpha, and they still follow the
  // button's size below.
  if (!drawBackground) slicedRect->tilemap->set_alpha(0.01);
  slicedRect->resize(_width, _height);
}

}  // namespace ui
