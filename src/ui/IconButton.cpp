/*
 * Builds a button from an icon sprite and a caption. The constructor stores the settings,
 * addChildren() makes the two parts, and draw() paints the background and the placeholder square
 * and positions both parts by the alignment. Changing the alignment calls invalidate() and leaves
 * the new layout to draw().
 */
#include "ui/IconButton.hpp"

#include "com/corvix/components/Label.hpp"
#include "com/corvix/components/Style.hpp"
#include "platform/events/MouseEvent.hpp"

namespace ui {

using com::corvix::components::Style;

std::shared_ptr<IconButton> IconButton::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                               const std::string& iconUrl, double xpos, double ypos,
                                               const std::string& label, Handler handler, bool drawBackground,
                                               std::int32_t iconX, std::int32_t placeholderSize, std::int32_t width,
                                               std::int32_t height) {
  auto button = com::corvix::components::makeWidget<IconButton>(parent, xpos, ypos, iconUrl, label, drawBackground,
                                                                iconX, placeholderSize, width, height);
  // An empty handler is not registered, since calling an empty std::function would throw on the
  // first click.
  if (handler) button->addEventListener(platform::events::MouseEvent::CLICK, platform::events::Listener(std::move(handler)));
  return button;
}

IconButton::IconButton(std::string iconUrl, std::string label, bool drawBackground_, std::int32_t iconX_,
                       std::int32_t placeholderSize, double width, double height)
    : Component(width, height),
      drawBackground(drawBackground_),
      iconX(iconX_),
      iconPath(std::move(iconUrl)),
      _labelText(std::move(label)),
      placeholderSize_(placeholderSize) {}

void IconButton::addChildren() {
  set_buttonMode(true);
  icon_ = std::make_shared<platform::display::Sprite>();
  addChild(icon_);
  _label = com::corvix::components::Label::create(std::static_pointer_cast<DisplayObjectContainer>(shared_from_this()),
                                                  0, 0, _labelText);
  // draw() centres the caption by its measured size, so the label has to take its size from the
  // text.
  _label->set_autoSize(true);
}

IconButtonAlign IconButton::set_labelAlign(IconButtonAlign align) {
  _labelAlign = align;
  invalidate();
  return align;
}

void IconButton::draw() {
  Component::draw();
  auto& g = get_graphics();
  g.clear();
  // Without a background the button stays hit-testable through an almost invisible fill.
  g.beginFill(static_cast<std::uint32_t>(Style::BUTTON_FACE) & 0xFFFFFF, drawBackground ? 1.0 : 0.01);
  g.drawRect(0, 0, _width, _height);
  g.endFill();

  const double side = placeholderSize_;
  auto& ig = icon_->get_graphics();
  // Without clearing, each redraw would lay another half-transparent square over the last and the
  // icon would grow more opaque.
  ig.clear();
  ig.beginFill(static_cast<std::uint32_t>(Style::BUTTON_FOREGROUND) & 0xFFFFFF, 0.5);
  ig.drawRect(0, 0, side, side);
  ig.endFill();
  _label->set_visible(drawLabel && !_labelText.empty());
  if (_labelAlign == IconButtonAlign::LabelRight) {
    icon_->set_x(iconX);
    icon_->set_y((_height - side) / 2);
    // With the defaults iconX 4 and side 16, the caption starts at x = 4 + 16 + 4 = 24.
    _label->move(iconX + side + 4, (_height - _label->get_height()) / 2);
  } else {
    icon_->set_x((_width - side) / 2);
    // labelOffset reserves a strip at the bottom for the caption. With height 80, side 32 and
    // offset 32, the icon sits at y = (80 - 32 - 32) / 2 = 8 and the caption at y = 48.
    icon_->set_y((_height - labelOffset - side) / 2);
    _label->move((_width - _label->get_width()) / 2, _height - labelOffset);
  }
}

}  // namespace ui
