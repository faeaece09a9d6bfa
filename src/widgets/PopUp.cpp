/*
 * Keeps a window next to a target rectangle and draws the arrow that joins the two. Both target
 * setters store the rectangle in `_target` and run updateLayout, which picks a side, moves the
 * window and hands drawArrow the distance it had to push the window to keep it on the stage. The
 * arrow moves by that distance the other way, so it still points at the target. A caller sets
 * `northOnly` and `enableSouth` before the target, since they are read only during a layout.
 */
#include "widgets/PopUp.hpp"

#include <cmath>

#include "base/RunEditor.hpp"
#include "base/RunState.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/Constants.hpp"
#include "widgets/PopUpPanel.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/Style.hpp"

namespace ui {

using com::corvix::components::Style;

namespace {
// Half the arrow's base.
constexpr double kHalfBase = PopUp::ARROW_W / 2;
}  // namespace

// The constructor takes `dark` before `color`, the reverse of the order here. Both convert
// silently to each other, so a swap in this call would still compile.
std::shared_ptr<PopUp> PopUp::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                     double xpos, double ypos, const std::string& title, std::int32_t color,
                                     double width, double height, bool dark) {
  return com::corvix::components::makeWidget<PopUp>(parent, xpos, ypos, width, height, title, dark, color);
}

// The window takes whole pixels, so fractions of the size are cut off: 100.7 becomes 100.
PopUp::PopUp(double width, double height, std::string title, bool dark_, std::int32_t color)
    : WindowComponent(std::move(title), static_cast<int>(width), static_cast<int>(height)), dark(dark_) {
  // Only negative values select the theme's background; 0 is kept as black.
  _color = color < 0 ? Style::BACKGROUND : color;
}

// Just the panel joins the display list here; the other parts are held in their fields. The panel
// starts below the header and is shorter by the same amount, so header and body together fill the
// initial size: a height of 100 gives a body of 80 at y 20.
void PopUp::addChildren() {
  _titleBar = com::corvix::components::Panel::create();
  _titleBar->set_filters({});
  _titleBar->set_height(Constants::HEADER_H);
  _titleLabel = BitmapLabel::create(_titleBar->content, 5, 1, _title.value_or(""));
  _grips = std::make_shared<platform::display::Shape>();
  _panel = PopUpPanel::create(nullptr, 0, Constants::HEADER_H, static_cast<int>(initialSize.x),
                              static_cast<int>(initialSize.y) - Constants::HEADER_H, dark);
  addRawChild(_panel);
  // Never shown with the title bar; kept for owners that reach the window's close path.
  _closeButton = com::corvix::components::PushButton::create(
      nullptr, 86, 6, "", platform::events::Listener::method(static_cast<WindowComponent*>(this), &WindowComponent::onClose));
}

// Removal from the parent may drop the last outside reference, so `keep` holds the object until
// the method returns. The stage and the parent are looked up before the removal, because the focus
// change and the editor's hook need them. Calling it again once the parent is gone removes
// nothing.
void PopUp::close(platform::events::Event*) {
  auto keep = shared_from_this();
  if (auto stage = findStage()) {
    stage->set_stageFocusRect(false);
    RunHooks::controller().focusWorld(*stage);
  }
  auto parent = get_parent();
  if (!parent) return;
  EditHooks::editor().popUpClosing(*parent);
  parent->removeChild(std::static_pointer_cast<platform::display::DisplayObject>(keep));
}

// Takes a snapshot of the object's place. A target that moves or changes size later needs another
// call, since updateLayout reads the stored rectangle and not the object. A null target leaves the
// former anchor in force.
void PopUp::set_targetObject(const std::shared_ptr<platform::display::DisplayObject>& target) {
  if (!target) {
    TRACE("PopUp: no target object to anchor to");
    return;
  }
  platform::geom::Point at = target->localToGlobal(platform::geom::Point(0, 0));
  if (RunState::screenDensity > 1) {
    at.x /= RunState::screenDensity;
    at.y /= RunState::screenDensity;
  }
  _target = platform::geom::Rectangle(at.x, at.y, target->get_width(), target->get_height());
  updateLayout();
}

void PopUp::set_targetRect(const platform::geom::Rectangle& rect) {
  _target = rect;
  updateLayout();
}

// Tries the sides in turn, each test reading the position the one before it set, so the order of
// the blocks matters. A 200 × 100 window for a 40 × 20 target at (100, 300) goes to x = 100 - 100
// + 20 = 20 and y = 300 - 124 = 176, and stays north if it fits the stage's width.
void PopUp::updateLayout() {
  if (!_target) {
    TRACE("PopUp: updateLayout without a target; left where it is");
    return;
  }
  const auto& t = *_target;
  const double w = _width;
  const double h = _height;
  const double stageW = RunState::WIDTH;
  const double stageH = RunState::HEIGHT;
  double shiftX = 0;
  double shiftY = 0;
  const double maxY = stageH - h;
  // Beside the target, vertically centred on it; held on the stage at the bottom with the arrow moved down.
  const auto besideY = [&] {
    double y = std::trunc(t.y + t.height / 2 - h / 2);
    if (y > maxY) {
      shiftY = y - maxY;
      y = maxY;
    }
    set_y(y);
  };

  set_x(std::trunc(t.x - w / 2 + t.width / 2));
  set_y(std::trunc(t.y - (h + ARROW_H)));
  direction = "north";
  if (!northOnly) {
    if (get_y() < 0 || get_x() < 0) {
      besideY();
      set_x(std::trunc(t.x + ARROW_H + t.width));
      direction = "east";
    }
    // This also catches a north placement that runs over the right edge, not just an east one.
    if (get_x() + w > stageW) {
      besideY();
      set_x(std::trunc(t.x - (w + ARROW_H)));
      direction = "west";
    }
    // Reached with a negative y when the window beside the target would start above the stage;
    // below is taken only if the whole height fits there.
    if (get_y() < 0 && enableSouth && stageH > t.y + ARROW_H + t.height + h) {
      double x = std::trunc(t.x - w / 2 + t.width / 2);
      if (x < 0) {
        shiftX = x;
        x = 0;
      }
      if (x + w > stageW) {
        shiftX = x - (stageW - w);
        x = stageW - w;
      }
      set_x(x);
      // The arrow rises from the body's top edge, 20 pixels below the origin.
      set_y(std::trunc(t.y + ARROW_H + t.height) - Constants::HEADER_H);
      direction = "south";
    }
    // With no room below, the window is held at the top edge and keeps its side. The negative
    // `shiftY` moves the arrow up to the target's middle.
    if (get_y() < 0 && enableSouth) {
      shiftY = get_y();
      set_y(0);
    }
  }
  drawArrow(shiftX, shiftY);
}

// Works in the window's own coordinates and starts from the north case, which the other directions
// overwrite. For a 200 × 100 window the base runs from x 81 to 119 at y 100 and the tip is at
// (100, 124). The clear removes the arrow of the previous layout.
void PopUp::drawArrow(double shiftX, double shiftY) {
  const double w = _width;
  const double h = _height;
  const double mid = w / 2;
  const double header = Constants::HEADER_H;
  struct P {
    double x, y;
  };
  P tip{mid, h + ARROW_H}, a{mid - kHalfBase, h}, b{mid + kHalfBase, h};
  if (direction == "south") {
    tip = {mid, header - ARROW_H};
    a = {mid - kHalfBase, header};
    b = {mid + kHalfBase, header};
  } else if (direction == "east") {
    tip = {-ARROW_H, h / 2};
    a = {0, h / 2 - kHalfBase};
    b = {0, h / 2 + kHalfBase};
  } else if (direction == "west") {
    tip = {w + ARROW_H, h / 2};
    a = {w, h / 2 - kHalfBase};
    b = {w, h / 2 + kHalfBase};
  }
  auto& g = get_graphics();
  g.clear();
  g.beginFill(static_cast<std::uint32_t>(dark ? Style::VERY_DARK : Style::BACKGROUND) & 0xFFFFFF, 1);
  g.moveTo(tip.x + shiftX, tip.y + shiftY);
  g.lineTo(a.x + shiftX, a.y + shiftY);
  g.lineTo(b.x + shiftX, b.y + shiftY);
  g.lineTo(tip.x + shiftX, tip.y + shiftY);
  g.endFill();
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
  // The caption takes no mouse events of its own, so a click on it counts as one on the button.
  button->set_mouseChildren(false);
  button->set_x(xpos);
  button->set_y(ypos);
  auto label = com::corvix::components::Label::create(button, 6, 0, caption);
  label->set_autoSize(true);
  // The label is laid out now because centring needs its final size: a caption 40 wide on a button
  // 80 wide starts at x 20.
  label->drawNow();
  label->move((width - label->get_width()) / 2, (height - label->get_height()) / 2);
  button->addEventListener(platform::events::MouseEvent::CLICK, onClick);
  addChild(button);
  return button;
}

}  // namespace ui
