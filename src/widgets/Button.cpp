/*
 * Builds a button from a nine-slice face with a text caption on top and enlarges the face while
 * the pointer is over it. create() fills the fields, draws, then attaches the listeners; that
 * order matters, because draw() reads the fields and the hover handlers use _bgRect without a
 * check. Disabling removes the owner's click listener, while hover stays attached and tests
 * `enabled` itself.
 */
#include "widgets/Button.hpp"

#include <cmath>

#include "platform/display/Tilemap.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/text/TextField.hpp"
#include "widgets/UITheme.hpp"
#include "widgets/components/NineSlice.hpp"
#include "widgets/components/SlicedRect.hpp"

namespace ui::hud {

using platform::events::Listener;
using platform::events::MouseEvent;

std::shared_ptr<Button> Button::create(std::int32_t bgWidth, std::int32_t bgHeight, std::int32_t color,
                                       std::int32_t fontSize, const std::string& label, const Listener& onClick) {
  auto button = std::make_shared<Button>();
  button->bgWidth = bgWidth;
  button->bgHeight = bgHeight;
  button->_bgColorPrimary9s = std::make_shared<com::corvix::components::NineSlice>(color, 8, RADIUS);
  button->label = label;
  button->fontSize = fontSize;
  button->onClick = onClick;
  button->draw();
  button->set_buttonMode(true);
  button->addEventListener(MouseEvent::ROLL_OVER, Listener::method(button.get(), &Button::onMouseOver));
  if (onClick) button->addEventListener(MouseEvent::CLICK, onClick);
  return button;
}

Button::Button() = default;

Button::~Button() = default;

void Button::draw() {
  while (get_numChildren() > 0) removeChildAt(0);
  _bgRect = std::make_shared<com::corvix::components::SlicedRect>(_bgColorPrimary9s);
  _bgRect->addChildren(*this);
  _bgRect->resize(bgWidth, bgHeight);
  _tf = UITheme::makeLabel(label, fontSize, labelColor, bgWidth, bgHeight);
  addChild(_tf);
  // With a height of 32 and font size 12 the line is 16.8 high, which leaves 15.2; half of that is
  // 7.6, cut to 7.
  _tf->set_y(std::trunc((bgHeight - fontSize * FONT_Y_SCALE) / 2));
}

std::int32_t Button::set_labelColor(std::int32_t value) {
  labelColor = value;
  // The mask keeps the 24 colour bits, while labelColor holds the value as given.
  if (_tf) _tf->set_textColor(static_cast<std::uint32_t>(value) & 0xFFFFFF);
  return value;
}

bool Button::set_enabled(bool value) {
  set_alpha(value ? 1.0 : 0.5);
  if (onClick) {
    if (value)
      addEventListener(MouseEvent::CLICK, onClick);
    else
      removeEventListener(MouseEvent::CLICK, onClick);
  }
  enabled = value;
  return value;
}

void Button::onMouseOver(MouseEvent&) {
  if (!enabled) return;
  // Attached on entry, so a button disabled while hovered still shrinks back when the pointer
  // leaves.
  addEventListener(MouseEvent::ROLL_OUT, Listener::method(this, &Button::onMouseOut));
  auto& face = *_bgRect->tilemap;
  // Widths and heights read before the scale: the face ends GROW times larger, centred where it was.
  face.set_x(face.get_x() - (face.get_width() * GROW - face.get_width()) * 0.5);
  // A face 100 by 32 at the origin moves to x = -3 and y = -0.96.
  face.set_y(face.get_y() - (face.get_height() * GROW - face.get_height()) * 0.5);
  face.set_scaleX(GROW);
  face.set_scaleY(GROW);
}

void Button::onMouseOut(MouseEvent&) {
  removeEventListener(MouseEvent::ROLL_OUT, Listener::method(this, &Button::onMouseOut));
  auto& face = *_bgRect->tilemap;
  face.set_scaleX(1);
  face.set_scaleY(1);
  // Set to the resting place instead of undoing the shift, so repeated hovers cannot add up to a
  // drift.
  face.set_x(0);
  face.set_y(0);
}

void Button::cleanup() {
  removeEventListener(MouseEvent::ROLL_OVER, Listener::method(this, &Button::onMouseOver));
  if (onClick) removeEventListener(MouseEvent::CLICK, onClick);
}

}  // namespace ui::hud
