/*
 * Gives a window a flat coloured face by preparing its slice set in the constructor and handing it
 * to a panel when the children are added. A later colour change builds a new slice set and passes
 * it to the existing face.
 */
#include "widgets/HUDWindow.hpp"

#include "widgets/Constants.hpp"
#include "widgets/components/NineSlice.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/SlicedRect.hpp"

namespace ui::hud {

using com::corvix::components::NineSlice;
using com::corvix::components::Panel;

std::shared_ptr<HUDWindow> HUDWindow::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                             double xpos, double ypos, const std::string& title,
                                             std::int32_t bgColor) {
  return com::corvix::components::makeWidget<HUDWindow>(parent, xpos, ypos, title, bgColor);
}

HUDWindow::HUDWindow(std::string title, std::int32_t bgColor) : WindowComponent(std::move(title), 10, 10) {
  _color = bgColor;
  _nineSlice = std::make_shared<NineSlice>(_color, 8, 8);
}

void HUDWindow::addChildren() {
  // Uses the slice set made in the constructor and starts the body HEADER_H, 20 pixels, below the
  // origin.
  _panel = Panel::create(nullptr, 0, Constants::HEADER_H, 100, 100, _nineSlice);
  WindowComponent::addChildren();
  if (_titleBar) _titleBar->set_visible(false);
}

std::int32_t HUDWindow::set_bgColor(std::int32_t value) {
  // The slices take the colour the panel reports back, while the caller gets its own value
  // returned.
  _color = _panel->set_color(value);
  _nineSlice = std::make_shared<NineSlice>(_color, 8, 8);
  if (_panel->slicedRect) _panel->slicedRect->set_slices(_nineSlice);
  return value;
}

}  // namespace ui::hud
