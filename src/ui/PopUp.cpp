/*
 * Builds the pop-up's body panel, places the window against an anchor and takes it off its parent
 * on close. Both target setters reduce their input to one rectangle, _targetRect, and reposition()
 * works from that rectangle alone. The anchor is measured once, so a target that moves later has
 * to be set again.
 */
#include "ui/PopUp.hpp"

#include "com/corvix/components/Label.hpp"
#include "com/corvix/components/Panel.hpp"
#include "com/corvix/components/Style.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "ui/BitmapLabel.hpp"
#include "ui/Constants.hpp"
#include "ui/PopUpPanel.hpp"
#include "platform/display/Shape.hpp"

namespace ui {

using com::corvix::components::Style;

PopUp::PopUp(double width, double height, std::string title, bool dark_)
    : WindowComponent(std::move(title), static_cast<int>(width), static_cast<int>(height)), dark(dark_) {
  _color = Style::BACKGROUND;
}

void PopUp::addChildren() {
  _titleBar = com::corvix::components::Panel::create();
  _titleBar->set_filters({});
  _titleBar->set_height(Constants::HEADER_H);
  _titleLabel = BitmapLabel::create(_titleBar->content, 5, 1, _title.value_or(""));
  _grips = std::make_shared<platform::display::Shape>();
  // The window size includes the header, so the body gets the rest: with the 20-pixel header, a
  // 200-pixel-high window has a 180-pixel body starting at y 20.
  _panel = PopUpPanel::create(nullptr, 0, Constants::HEADER_H, static_cast<int>(initialSize.x),
                              static_cast<int>(initialSize.y) - Constants::HEADER_H, dark);
  addRawChild(_panel);
}

void PopUp::close(platform::events::Event*) {
  auto parent = get_parent();
  if (!parent) return;
  parent->removeChild(std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this()));
  // Sent after the removal, so listeners already see isOpen() as false.
  dispatchEvent(std::make_shared<platform::events::Event>(CLOSE));
}

void PopUp::set_targetObject(const std::shared_ptr<platform::display::DisplayObject>& target) {
  _targetObject = target;
  // Cleared first, so a null target leaves no anchor and reposition() keeps the pop-up where it
  // is.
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
  // The bottom edge is compared in stage coordinates because the parent may be offset or scaled.
  // With an unshifted parent, an anchor at y 550 and 20 high puts a 200-high pop-up at 570; its
  // bottom, 770, passes a 600-high stage, so it goes to 350.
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
  // Drawn at once because the centring below needs the label's final size: a 40-wide label in a
  // 100-wide button lands at x 30.
  label->drawNow();
  label->move((width - label->get_width()) / 2, (height - label->get_height()) / 2);
  button->addEventListener(platform::events::MouseEvent::CLICK, onClick);
  addChild(button);
  return button;
}

}  // namespace ui
