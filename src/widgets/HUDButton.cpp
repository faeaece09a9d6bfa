/*
 * Replaces the push button's sliced face with a plate drawn in vector graphics and sized from the
 * caption. The plate is created before the base class adds its children, and the base's own face
 * is then hidden. Each draw measures the caption first, then derives the width, paints the plate
 * and places the text, so caption and colour changes both end in draw().
 */
#include "widgets/HUDButton.hpp"

#include <algorithm>

#include "platform/display/Sprite.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/events/MouseEvent.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/components/DrawableSize.hpp"
#include "widgets/components/SlicedRect.hpp"

namespace ui::hud {

using com::corvix::components::PushButton;
using platform::events::Listener;
using platform::events::MouseEvent;

std::shared_ptr<HUDButton> HUDButton::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                             double xpos, double ypos, const std::string& label,
                                             const Listener& defaultHandler) {
  auto button = com::corvix::components::makeWidget<HUDButton>(parent, xpos, ypos, label);
  if (defaultHandler) button->addEventListener(MouseEvent::CLICK, defaultHandler);
  // Possible only here, after makeWidget() has run, because the label is used directly.
  button->_label->set_autoSize(true);
  return button;
}

HUDButton::HUDButton(const std::string& label) : PushButton(label) {}

void HUDButton::addChildren() {
  // Added ahead of the base's children so that the plate lies beneath the caption.
  _back = std::make_shared<platform::display::Sprite>();
  // A placeholder until the first draw paints the plate.
  auto& g = _back->get_graphics();
  g.beginFill(0xFF0000);
  g.drawRoundRect(0, 0, _width, _height, radius, radius);
  g.endFill();
  addChild(_back);
  PushButton::addChildren();
  slicedRect->tilemap->set_visible(false);
}

void HUDButton::draw() {
  // Calls the component's draw directly and so skips the push button's own.
  Component::draw();
  _label->set_text(_labelText);
  _label->draw();
  // A caption 55 wide gives 55 + 20 = 75; one 12 wide gives 32, which is raised to 40. The label
  // must be drawn first or its old width would count.
  _width = std::max<double>(W_MIN, _label->get_width() + 2 * W_PAD);
  if (!com::corvix::components::drawableSize(_width, _height, "HUDButton")) return;
  auto& g = _back->get_graphics();
  g.clear();
  // The mask leaves only the lower 24 bits, the colour without anything above it.
  g.beginFill(static_cast<std::uint32_t>(_color) & 0xFFFFFF);
  g.drawRoundRect(0, 0, _width, _height, radius, radius);
  g.endFill();
  _label->move(_width / 2, _height / 2 - 8);
}

void HUDButton::adjustSize() {
  _label->set_text(_labelText);
  _label->set_autoSize(true);
  _label->draw();
  draw();
}

std::int32_t HUDButton::set_color(std::int32_t value) {
  _color = value;
  draw();
  return value;
}

// The same listener the push button adds and removes, so either side can take it away.
void HUDButton::onMouseOver(MouseEvent&) {
  _over = true;
  // The pointer names the base method, but the call is virtual and reaches the override below.
  addEventListener(MouseEvent::ROLL_OUT, Listener::method<PushButton>(this, &PushButton::onMouseOut));
}

void HUDButton::onMouseOut(MouseEvent&) {
  _over = false;
  removeEventListener(MouseEvent::ROLL_OUT, Listener::method<PushButton>(this, &PushButton::onMouseOut));
}

}  // namespace ui::hud
