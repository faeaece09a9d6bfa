#include "ui/PopUp.hpp"

#include "com/corvix/components/Label.hpp"
#include "com/corvix/components/Style.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"

namespace ui {

using com::corvix::components::Style;

PopUp::PopUp(double width, double height) : Component(width, height) {}

void PopUp::close(platform::events::Event*) {
  auto parent = get_parent();
  if (!parent) return;
  parent->removeChild(std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this()));
  dispatchEvent(std::make_shared<platform::events::Event>(CLOSE));
}

void PopUp::set_targetObject(const std::shared_ptr<platform::display::DisplayObject>& target) {
  _targetObject = target;
  _targetRect.reset();
  if (target) {
    // The object's bounds where the pop-up lives: its parent, or the stage before it has one.
    if (auto parent = get_parent())
      _targetRect = target->getBounds(parent.get());
    else if (auto stage = target->findStage())
      _targetRect = target->getBounds(stage.get());
  }
  reposition();
}

void PopUp::set_targetRect(const platform::geom::Rectangle& rect) {
  _targetObject.reset();
  _targetRect = rect;
  reposition();
}

void PopUp::reposition() {
  if (!_targetRect) return;
  const auto& r = *_targetRect;
  double y = r.y + r.height;
  auto parent = get_parent();
  auto stage = findStage();
  if (parent && stage && parent->localToGlobal(platform::geom::Point(r.x, y + _height)).y > stage->get_stageHeight())
    y = r.y - _height;  // no room below: above the anchor
  move(r.x, y);
}

std::shared_ptr<platform::display::Sprite> PopUp::addButtonWith(const std::string& caption, double xpos, double ypos,
                                                                double width, double height,
                                                                const platform::events::Listener& onClick) {
  auto button = std::make_shared<platform::display::Sprite>();
  auto& g = button->get_graphics();
  g.beginFill(static_cast<std::uint32_t>(Style::BUTTON_FACE) & 0xFFFFFF);
  g.drawRect(0, 0, width, height);
  g.endFill();
  button->set_buttonMode(true);
  button->set_mouseChildren(false);
  button->set_x(xpos);
  button->set_y(ypos);
  auto label = com::corvix::components::Label::create(button, 6, 0, caption);
  label->set_autoSize(true);
  label->drawNow();
  label->move((width - label->get_width()) / 2, (height - label->get_height()) / 2);
  button->addEventListener(platform::events::MouseEvent::CLICK, onClick);
  addChild(button);
  return button;
}

void PopUp::draw() {
  Component::draw();
  auto& g = get_graphics();
  g.clear();
  g.lineStyle(1, static_cast<std::uint32_t>(Style::DROPSHADOW) & 0xFFFFFF);
  g.beginFill(static_cast<std::uint32_t>(Style::PANEL) & 0xFFFFFF);
  g.drawRect(0, 0, _width, _height);
  g.endFill();
}

}  // namespace ui
