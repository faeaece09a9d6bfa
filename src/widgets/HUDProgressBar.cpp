#include "widgets/HUDProgressBar.hpp"

#include <cmath>

#include "platform/display/Graphics.hpp"
#include "platform/display/Sprite.hpp"
#include "widgets/components/DrawableSize.hpp"

namespace ui::hud {

namespace {
std::uint32_t rgb(std::int32_t colour) { return static_cast<std::uint32_t>(colour) & 0xFFFFFF; }
}  // namespace

std::shared_ptr<HUDProgressBar> HUDProgressBar::create(
    const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, double xpos, double ypos) {
  return com::corvix::components::makeWidget<HUDProgressBar>(parent, xpos, ypos);
}

HUDProgressBar::HUDProgressBar() = default;

void HUDProgressBar::draw() {
  // The kit rounds a position it is given, but one that arrives through the transform is fractional; a
  // one-pixel frame edge off whole pixels would blur.
  set_x(std::trunc(get_x()));
  set_y(std::trunc(get_y()));
  _width = std::trunc(_width);
  _height = std::trunc(_height);
  // The kit bar's own draw, but for its paint, which would only be replaced here.
  Component::draw();
  update();
  if (!com::corvix::components::drawableSize(_width, _height, "HUDProgressBar")) return;
  if (!_bar->get_filters().empty()) _bar->set_filters({});
  if (!_back->get_filters().empty()) _back->set_filters({});

  const Painted now{_width, _height, barColor, frameColor};
  if (painted_ == now) return;
  painted_ = now;

  auto& back = _back->get_graphics();
  back.clear();
  back.lineStyle(2, rgb(frameColor), 1, true);
  back.drawRect(0, 0, _width, _height);

  auto& bar = _bar->get_graphics();
  bar.clear();
  bar.lineStyle(1, rgb(barColor), 1, true);
  bar.beginFill(rgb(barColor), 1);
  bar.drawRect(0, 0, _width - 3, _height - 2);
  bar.endFill();
}

}  // namespace ui::hud
