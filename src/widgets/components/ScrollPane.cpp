/*
 * Scrolls a panel's content by writing the negated bar values into the content's position. A
 * redraw derives thumb shares, ranges and page sizes from the pane and content sizes; bar changes
 * and wheel steps in between just move the content through scrollContent. A drag runs the other
 * way: the content moves first and its position is copied back to the bars. Ranges and drag bounds
 * subtract the same bar room, so both ways of scrolling end at the same place.
 */
#include "widgets/components/ScrollPane.hpp"

#include <algorithm>
#include <cmath>

#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/geom/Rectangle.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/RootStage.hpp"
#include "widgets/components/ScrollBar.hpp"
#include "widgets/components/ScrollSlider.hpp"
#include "widgets/components/SlicedRect.hpp"

namespace com::corvix::components {

using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;
using platform::system::num::numberToString;

namespace {
// Room left for the other bar at the far end of each bar.
constexpr double kBarRoom = 10;
}  // namespace

std::shared_ptr<ScrollPane> ScrollPane::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                               double xpos, double ypos, bool hEnable) {
  return makeWidget<ScrollPane>(parent, xpos, ypos, parent, hEnable);
}

// The parent is held weakly, so the pane does not keep alive a container that may itself own the
// pane.
ScrollPane::ScrollPane(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, bool hEnable_)
    : Panel(100, 100, nullptr, false), hEnable(hEnable_), owner_(parent) {}

ScrollPane::~ScrollPane() = default;

void ScrollPane::addChildren() {
  Panel::addChildren();
  _vScrollbar = VScrollBar::create(nullptr, _width - ScrollBar::SCROLL_W, 0, Listener::method(this, &ScrollPane::onScroll));
  _vScrollbar->set_autoHide(true);
  // Made even without hEnable, because draw, onMouseMove and set_autoHideScrollBar use it whatever
  // hEnable says; it is then not added as a child.
  _hScrollbar = HScrollBar::create(nullptr, 0, _height - kBarRoom, Listener::method(this, &ScrollPane::onScroll));
  addRawChild(_vScrollbar);
  if (hEnable) {
    _hScrollbar->set_autoHide(true);
    addRawChild(_hScrollbar);
  }
  _vScrollbar->get_scrollSlider()->slicedRect->makeSquare();
}

void ScrollPane::init() {
  Panel::init();
  addEventListener(Event::RESIZE, Listener::method(this, &ScrollPane::onResize));
  setBackgroundPress(true);
  setSize(100, 100);
  const auto owner = owner_.lock();
  if (!owner) {
    TRACE("WARNING: ScrollPane: made without a parent; the mouse wheel does not scroll it");
    return;
  }
  wheelSub_ = owner->subscribe(MouseEvent::MOUSE_WHEEL, Listener::method(this, &ScrollPane::onMouseWheel));
}

double ScrollPane::usableContentHeight() const {
  // NaN fails each comparison, so it needs its own test; infinity needs none, since the limit
  // below cuts it to 16777216.
  if (std::isnan(contentHeight) || contentHeight < 0) {
    TRACE("WARNING: ScrollPane: content height " + numberToString(contentHeight) + " is not a size; taken as 0");
    return 0;
  }
  if (contentHeight > kMaxContentHeight) {
    TRACE("WARNING: ScrollPane: content height " + numberToString(contentHeight) + " is too large; cut to " +
          numberToString(kMaxContentHeight));
    return kMaxContentHeight;
  }
  return contentHeight;
}

void ScrollPane::draw() {
  if (!std::isfinite(_width) || !std::isfinite(_height) || _width < 0 || _height < 0) {
    Component::draw();
    TRACE("WARNING: ScrollPane: size " + numberToString(_width) + " x " + numberToString(_height) +
          " is not a size; not laid out");
    return;
  }
  Panel::draw();
  // For a pane 100 high and a contentHeight of 300, the share is (100 - 10) / 300 = 0.3, the
  // maximum 300 - 100 + 10 = 210 and the page 90. At the end the content stands at y -210.
  const double height = usableContentHeight();
  const double contentWidth = content->get_width();
  // A content height of 0 gives an infinite share: everything is visible.
  const double vPercent = (_height - kBarRoom) / height;
  const double hPercent = (_width - kBarRoom) / contentWidth;

  _vScrollbar->set_x(_width - ScrollBar::SCROLL_W);
  if (hEnable) _hScrollbar->set_y(_height - kBarRoom);
  _vScrollbar->set_height(_height);
  // When the height fits, the horizontal bar may take the full width; otherwise it stops short of
  // the corner it would share with the vertical bar.
  if (vPercent >= 1)
    _hScrollbar->set_width(_width);
  else if (hEnable)
    _hScrollbar->set_width(_width - kBarRoom);

  _vScrollbar->setThumbPercent(vPercent);
  // The bar room counts with or without hEnable: content 95 high in a pane of 100 still scrolls by
  // 5. Shorter content would give a negative range, hence the floor of 0.
  _vScrollbar->set_maximum(std::max(0.0, height - _height + kBarRoom));
  _vScrollbar->set_pageSize(platform::system::num::toInt(_height - kBarRoom));
  if (hEnable) {
    _hScrollbar->setThumbPercent(hPercent);
    _hScrollbar->set_maximum(std::max(0.0, contentWidth - _width + kBarRoom));
    _hScrollbar->set_pageSize(platform::system::num::toInt(_width - kBarRoom));
    content->set_x(-_hScrollbar->get_value());
  }
  // Read after the ranges are set, so a correction the bar makes to its value also reaches the
  // content.
  content->set_y(-_vScrollbar->get_value());
}

void ScrollPane::scrollContent() {
  if (hEnable) content->set_x(-_hScrollbar->get_value());
  content->set_y(-_vScrollbar->get_value());
}

void ScrollPane::onScroll(Event&) { scrollContent(); }

void ScrollPane::onResize(Event&) { invalidate(); }

// Only the sign of the delta counts: -1 and -3 both add 12. The content is moved here directly,
// without waiting for a "change" from the bar.
void ScrollPane::onMouseWheel(MouseEvent& event) {
  if (hEnable) return;
  // A delta of 0 scrolls up.
  _vScrollbar->set_value(_vScrollbar->get_value() + (event.get_delta() < 0 ? WHEEL_STEP : -WHEEL_STEP));
  scrollContent();
}

void ScrollPane::setBackgroundPress(bool on) {
  // The listener is built anew on each call, so removal depends on two listeners for the same
  // object and method comparing equal.
  const Listener press = Listener::method(this, &ScrollPane::onMouseGoDown);
  if (on)
    _background->addEventListener(MouseEvent::MOUSE_DOWN, press);
  else
    _background->removeEventListener(MouseEvent::MOUSE_DOWN, press);
  _background->set_buttonMode(on);
  _background->set_useHandCursor(on);
}

bool ScrollPane::set_dragContent(bool value) {
  _dragContent = value;
  setBackgroundPress(value);
  return value;
}

bool ScrollPane::get_autoHideScrollBar() const { return _vScrollbar->get_autoHide(); }

bool ScrollPane::set_autoHideScrollBar(bool value) {
  _vScrollbar->set_autoHide(value);
  _hScrollbar->set_autoHide(value);
  return value;
}

void ScrollPane::onMouseGoDown(MouseEvent&) {
  const auto stage = rootStage(*this);
  if (!stage) {
    TRACE("WARNING: ScrollPane: no stage to drag the content on");
    return;
  }
  // The content moves left and up by at most what it exceeds the pane by, less the bars' room.
  const double left = std::min(0.0, _width - content->get_width() - kBarRoom);
  // Mirrors the maximum set in draw: 100 - 300 - 10 = -210. The rectangle starts at 0 and has a
  // negative or zero extent, so the content never goes right of or below its resting place.
  const double up = std::min(0.0, _height - usableContentHeight() - kBarRoom);
  content->startDrag(false, platform::geom::Rectangle(0, 0, left, up));
  moveSub_ = stage->subscribe(MouseEvent::MOUSE_MOVE, Listener::method(this, &ScrollPane::onMouseMove));
  upSub_ = stage->subscribe(MouseEvent::MOUSE_UP, Listener::method(this, &ScrollPane::onMouseGoUp));
}

void ScrollPane::onMouseMove(MouseEvent&) {
  // The bars follow the content, within their ranges; no "change".
  _hScrollbar->set_value(-content->get_x());
  _vScrollbar->set_value(-content->get_y());
}

void ScrollPane::onMouseGoUp(MouseEvent&) {
  content->stopDrag();
  moveSub_.cancel();
  upSub_.cancel();
}

}  // namespace com::corvix::components
