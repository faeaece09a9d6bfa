/*
 * Draws a thumb covering a share of the track and maps its place to a value, with the minimum at
 * the left or top. The thumb share and page size are stored and followed by a redraw, in which
 * drawHandle sizes the thumb before positionHandle places it. Dragging inverts that mapping in
 * onSlide, while a track press shifts the value by a page and then waits on the stage for the
 * release.
 */
#include "widgets/components/ScrollSlider.hpp"

#include <algorithm>
#include <cmath>

#include "platform/display/Bitmap.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/geom/Rectangle.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/RootStage.hpp"
#include "widgets/components/Style.hpp"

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
  // The thumb is drawn; the knob neither shows nor counts in the thumb's size.
  circleKnob->set_visible(false);
  _handle->removeChild(circleKnob);
}

void ScrollSlider::setThumbPercent(double share) {
  if (std::isnan(share)) {
    TRACE("WARNING: ScrollSlider: thumb share is not a number; the thumb fills the track");
    share = 1.0;
  }
  // An infinite share, as from dividing by a content size of 0, also ends as 1 here.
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
  const double along = horizontal() ? _width : _height;
  // On a track 100 long and 10 thick, a share of 0.3 gives a thumb of 30; a share of 0.05 rounds
  // to 5 and is raised to 10.
  const double thickness = horizontal() ? _height : _width;
  // Never shorter than the bar is thick.
  const double size = std::max(thickness, std::floor(along * _thumbPercent + 0.5));
  g.beginFill(static_cast<std::uint32_t>(Style::RADIO_BUTTON_FACE) & 0xFFFFFF, 1.0);
  if (horizontal())
    g.drawRoundRect(0, 0, size, _height, 16);
  else
    g.drawRoundRect(0, 0, _width, size, 16);
  g.endFill();
  // Comes last because the place depends on the length just drawn.
  positionHandle();
}

void ScrollSlider::positionHandle() {
  // With a range of 0 to 210, a track of 100 and a thumb of 30, the value 105 gives share 0.5 and
  // place 35.
  const double share = (_value - _min) / (_max - _min);
  if (horizontal())
    _handle->set_x(share * (get_width() - _handle->get_width()));
  else
    _handle->set_y(share * (get_height() - _handle->get_height()));
  // An empty range divides zero by zero: the thumb goes to the start.
  if (!(_handle->get_x() >= 0)) _handle->set_x(0);
  if (!(_handle->get_y() >= 0)) _handle->set_y(0);
}

void ScrollSlider::onDrag(MouseEvent&) {
  const double room = (horizontal() ? _width : _height) - handleLength();
  startHandleDrag(horizontal() ? platform::geom::Rectangle(0, 0, room, 0) : platform::geom::Rectangle(0, 0, 0, room));
}

void ScrollSlider::onSlide(MouseEvent&) {
  const double track = (horizontal() ? _width : _height) - handleLength();
  const double at = horizontal() ? _handle->get_x() : _handle->get_y();
  // The inverse of positionHandle: place 35 of 70 gives 105. A thumb filling the track leaves
  // nothing to divide by, so the minimum is taken.
  slideTo(track == 0 ? _min : at / track * (_max - _min) + _min);
}

void ScrollSlider::onBackClick(MouseEvent& event) {
  // Only the thumb's leading edge is compared; a press anywhere else counts as towards the
  // maximum. With a page of 90 in 0 to 210, such presses take 50 to 140, then to 230, which is
  // corrected to 210.
  const bool towardsMin = horizontal() ? get_mouseX() < _handle->get_x() : get_mouseY() < _handle->get_y();
  // A reversed range pages the other way.
  const double page = (_max > _min) == towardsMin ? -_pageSize : _pageSize;
  _value += page;
  correctValue();
  positionHandle();
  sendChange();
  event.stopImmediatePropagation();
  if (const auto stage = rootStage(*this))
    backUpSub_ = stage->subscribe(MouseEvent::MOUSE_UP, Listener::method(this, &ScrollSlider::onBackUp), false, 999);
}

void ScrollSlider::onBackUp(MouseEvent& event) {
  TRACE("BACKUP");
  event.stopImmediatePropagation();
  // Dropping the subscription here lets later releases through until the next track press.
  backUpSub_.cancel();
}

}  // namespace com::corvix::components
