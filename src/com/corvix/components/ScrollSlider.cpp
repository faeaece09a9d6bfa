/*
 * Turns the slider into a scroll bar whose thumb covers a share of the track and whose track press
 * moves the value by one page. The share and the page size are stored and queue a redraw, in which
 * drawHandle turns the share into a length and places the thumb. A track press also takes the
 * mouse-up that follows it, through a stage subscription that onBackUp cancels.
 */
#include "com/corvix/components/ScrollSlider.hpp"

#include <algorithm>
#include <cmath>

#include "com/corvix/components/RootStage.hpp"
#include "com/corvix/components/Style.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"

namespace com::corvix::components {

using platform::events::Listener;
using platform::events::MouseEvent;

std::shared_ptr<ScrollSlider> ScrollSlider::create(
    SliderOrientation orientation, const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
    double xpos, double ypos, const Listener& onChange) {
  return makeListenedWidget<ScrollSlider>(parent, xpos, ypos, onChange, orientation);
}

ScrollSlider::ScrollSlider(SliderOrientation orientation) : Slider(orientation) {}

void ScrollSlider::init() {
  Slider::init();
  // The value is corrected into the one-point range.
  setSliderParams(1, 1, 0);
  set_backClick(true);
}

void ScrollSlider::addChildren() {
  Slider::addChildren();
  circleKnob->set_visible(false);
}

void ScrollSlider::setThumbPercent(double share) {
  // std::min(share, 1.0) would hand a NaN straight through, so it is replaced first.
  if (std::isnan(share)) {
    TRACE("WARNING: ScrollSlider: thumb share is not a number; the thumb fills the track");
    share = 1.0;
  }
  _thumbPercent = std::min(share, 1.0);
  invalidate();
}

std::int32_t ScrollSlider::set_pageSize(std::int32_t value) {
  _pageSize = value;
  invalidate();
  return value;
}

void ScrollSlider::drawHandle() {
  auto& g = _handle->get_graphics();
  g.clear();
  // A horizontal bar 200 long and 10 thick gets a 50 long thumb for a share of 0.25; for 0.01 the
  // computed 2 is raised to 10.
  const double along = horizontal() ? _width : _height;
  const double thickness = horizontal() ? _height : _width;
  // Never shorter than the bar is thick.
  const double size = std::max(thickness, std::floor(along * _thumbPercent + 0.5));
  g.beginFill(static_cast<std::uint32_t>(Style::RADIO_BUTTON_FACE) & 0xFFFFFF, 1.0);
  if (horizontal())
    g.drawRoundRect(0, 0, size, _height, 16);
  else
    g.drawRoundRect(0, 0, _width, size, 16);
  g.endFill();
  positionHandle();
}

void ScrollSlider::onBackClick(MouseEvent& event) {
  // With range 0 to 100 and page 10, a press before the thumb adds -10; with minimum 100 and
  // maximum 0 the same press adds 10.
  const bool towardsMin = horizontal() ? get_mouseX() < _handle->get_x() : get_mouseY() < _handle->get_y();
  // A reversed range pages the other way.
  const double page = (_max > _min) == towardsMin ? -_pageSize : _pageSize;
  _value += page;
  correctValue();
  positionHandle();
  // Sent even when the value was already at its limit and did not move.
  sendChange();
  event.stopImmediatePropagation();
  if (const auto stage = rootStage(*this))
    backUpSub_ = stage->subscribe(MouseEvent::MOUSE_UP, Listener::method(this, &ScrollSlider::onBackUp), false, 999);
}

void ScrollSlider::onBackUp(MouseEvent& event) {
  TRACE("BACKUP");
  event.stopImmediatePropagation();
  backUpSub_.cancel();
}

}  // namespace com::corvix::components
