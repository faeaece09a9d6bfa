#include "widgets/components/Box.hpp"

#include "platform/display/Graphics.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"

namespace com::corvix::components {

using platform::display::DisplayObject;
using platform::events::Event;
using platform::events::Listener;

double Box::set_spacing(double value) {
  _spacing = value;
  invalidate();
  return value;
}

const std::string& Box::set_alignment(const std::string& value) {
  _alignment = value;
  invalidate();
  return _alignment;
}

void Box::watch(const std::shared_ptr<DisplayObject>& child) {
  child->addEventListener(Event::RESIZE, Listener::method(this, &Box::onResize));
}

void Box::unwatch(const std::shared_ptr<DisplayObject>& child) {
  if (child) child->removeEventListener(Event::RESIZE, Listener::method(this, &Box::onResize));
}

std::shared_ptr<DisplayObject> Box::addChildAt(const std::shared_ptr<DisplayObject>& childArg, int index) {
  const auto child = Component::addChildAt(childArg, index);
  if (!child || child->get_parent().get() != this) return child;  // refused: nothing to lay out
  watch(child);
  draw();
  return child;
}

std::shared_ptr<DisplayObject> Box::addChild(const std::shared_ptr<DisplayObject>& childArg) {
  // The base comes back through addChildAt, which lays out already; this lays out once more.
  const auto child = Component::addChild(childArg);
  if (!child || child->get_parent().get() != this) return child;
  watch(child);
  draw();
  return child;
}

std::shared_ptr<DisplayObject> Box::removeChild(const std::shared_ptr<DisplayObject>& childArg) {
  const auto child = Component::removeChild(childArg);
  unwatch(child);
  draw();
  return child;
}

std::shared_ptr<DisplayObject> Box::removeChildAt(int index) {
  // The base comes back through removeChild, which lays out already; this lays out once more.
  const auto child = Component::removeChildAt(index);
  unwatch(child);
  draw();
  return child;
}

void Box::onResize() { invalidate(); }

void Box::draw() {
  auto& g = get_graphics();
  if (debug) {
    g.clear();
    g.lineStyle(1, axis_.outline);
  }
  const bool vertical = axis_.vertical;
  const int n = get_numChildren();
  double along = 0;  // where the next child goes
  double mainSize = 0;
  double crossSize = 0;
  // A child's setter may take children away: stop at the end of the list as it is now.
  for (int i = 0; i < n && i < get_numChildren(); ++i) {
    const auto child = getChildAt(i);
    const bool shown = child->get_visible();
    if (!shown && !vertical) continue;
    if (vertical) {
      child->set_y(along);
    } else {
      child->set_x(along);
    }
    const double main = vertical ? child->get_height() : child->get_width();
    const double cross = vertical ? child->get_width() : child->get_height();
    if (shown) {
      along += main;
      along += _spacing;
      mainSize += main;
    }
    if (cross > crossSize) crossSize = cross;
    if (debug) g.drawRect(child->get_x(), child->get_y(), child->get_width(), child->get_height());
  }
  // Alignment sees the size before the gaps are added.
  if (vertical) {
    doAlignment(crossSize, mainSize);
  } else {
    doAlignment(mainSize, crossSize);
  }
  mainSize += _spacing * (n - 1);
  set_width(vertical ? crossSize : mainSize);
  set_height(vertical ? mainSize : crossSize);
  if (!vertical) dispatchEvent(std::make_shared<Event>(Event::RESIZE));
}

void Box::doAlignment(double boxWidth, double boxHeight) {
  if (_alignment == NONE) return;
  const bool toStart = _alignment == axis_.start;
  const bool toEnd = _alignment == axis_.end;
  if (!toStart && !toEnd && _alignment != axis_.centre) return;  // any other text: positions stay
  const bool vertical = axis_.vertical;
  const double room = vertical ? boxWidth : boxHeight;
  for (int i = 0; i < get_numChildren(); ++i) {
    const auto child = getChildAt(i);
    const double size = vertical ? child->get_width() : child->get_height();
    const double at = toStart ? 0 : toEnd ? room - size : (room - size) / 2;
    if (vertical) {
      child->set_x(at);
    } else {
      child->set_y(at);
    }
  }
}

}  // namespace com::corvix::components
