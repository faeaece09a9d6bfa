#include "ui/hud/HUDWindow.hpp"

#include "com/corvix/components/Label.hpp"

namespace ui::hud {

std::shared_ptr<HUDWindow> HUDWindow::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                             double xpos, double ypos, const std::string& title) {
  return com::corvix::components::makeWidget<HUDWindow>(parent, xpos, ypos, title);
}

HUDWindow::HUDWindow(std::string title) : Component(200, 100), _title(std::move(title)) {}

void HUDWindow::addChildren() {
  titleBar = std::make_shared<platform::display::Sprite>();
  addChild(titleBar);
  titleLabel = com::corvix::components::Label::create(titleBar, 6, 1, _title);
  // The bar has its height before the first pass: owners lay out against it at once.
  drawNow();
}

void HUDWindow::draw() {
  Component::draw();
  auto& g = get_graphics();
  g.clear();
  g.beginFill(0x000000, 0.8);
  g.drawRoundRect(0, 0, _width, _height, 10, 10);
  g.endFill();
  auto& bar = titleBar->get_graphics();
  bar.clear();
  // An untitled window keeps the bar's height but shows no strip.
  bar.beginFill(0x333333, _title.empty() ? 0.0 : 1.0);
  bar.drawRect(0, 0, _width, TITLE_BAR_HEIGHT);
  bar.endFill();
  titleLabel->set_visible(!_title.empty());
}

}  // namespace ui::hud
