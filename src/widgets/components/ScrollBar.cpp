/*
 * Wraps one scroll slider, which holds the value, the range and the thumb, and forwards the bar's
 * calls to it. The bar itself adds the layout, the automatic hiding and the passing on of
 * "change". The slider is made in `addChildren`, so the forwarding calls need a bar whose children
 * are built. Layout and visibility are settled in `draw`, which is why setters that affect them
 * call `invalidate`.
 */
#include "widgets/components/ScrollBar.hpp"

#include "platform/events/Event.hpp"
#include "widgets/components/ScrollSlider.hpp"

namespace com::corvix::components {

using platform::events::Listener;

std::shared_ptr<ScrollBar> ScrollBar::create(SliderOrientation orientation,
                                             const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                             double xpos, double ypos, const Listener& onChange) {
  return makeListenedWidget<ScrollBar>(parent, xpos, ypos, onChange, orientation);
}

std::shared_ptr<VScrollBar> VScrollBar::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                               double xpos, double ypos, const Listener& onChange) {
  return makeListenedWidget<VScrollBar>(parent, xpos, ypos, onChange);
}

std::shared_ptr<HScrollBar> HScrollBar::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                               double xpos, double ypos, const Listener& onChange) {
  return makeListenedWidget<HScrollBar>(parent, xpos, ypos, onChange);
}

ScrollBar::ScrollBar(SliderOrientation orientation) : _orientation(orientation) {}

void ScrollBar::addChildren() {
  auto self = std::static_pointer_cast<platform::display::DisplayObjectContainer>(shared_from_this());
  // The position (0, 10) is provisional: `draw` moves the slider for either orientation.
  _scrollSlider = ScrollSlider::create(_orientation, self, 0, 10, Listener::method(this, &ScrollBar::onChange));
}

void ScrollBar::init() {
  Component::init();
  if (_orientation == SliderOrientation::HORIZONTAL)
    setSize(100, 10);
  else
    setSize(10, 100);
}

void ScrollBar::draw() {
  Component::draw();
  if (_orientation == SliderOrientation::VERTICAL) {
    _scrollSlider->move(0, 0);
    // The width is the constant and not the bar's own, which `init` sets to 10; only the height
    // follows the bar.
    _scrollSlider->setSize(SCROLL_W, _height);
  } else {
    _scrollSlider->move(10, 0);
    // A bar 100 wide gets a slider 80 long, from 10 to 90.
    _scrollSlider->setSize(_width - 20, 10);
  }
  _scrollSlider->drawNow();
  // With autoHide on, a thumb share of 0.4 shows the bar and a share of 1 hides it. With it off
  // the bar is made visible at each draw, whatever was set before.
  set_visible(!_autoHide || _scrollSlider->get_thumbPercent() < 1);
}

void ScrollBar::setSliderParams(double min, double max, double value) { _scrollSlider->setSliderParams(min, max, value); }

// The bar asks for no draw of its own here, so autoHide judges the new share at the bar's next
// draw.
void ScrollBar::setThumbPercent(double share) { _scrollSlider->setThumbPercent(share); }

bool ScrollBar::set_autoHide(bool value) {
  _autoHide = value;
  // The flag takes effect only in `draw`, so one has to be requested.
  invalidate();
  return value;
}

double ScrollBar::get_value() const { return _scrollSlider->get_value(); }
double ScrollBar::set_value(double value) { return _scrollSlider->set_value(value); }
double ScrollBar::get_minimum() const { return _scrollSlider->get_minimum(); }
double ScrollBar::set_minimum(double value) { return _scrollSlider->set_minimum(value); }
double ScrollBar::get_maximum() const { return _scrollSlider->get_maximum(); }
double ScrollBar::set_maximum(double value) { return _scrollSlider->set_maximum(value); }
std::int32_t ScrollBar::get_pageSize() const { return _scrollSlider->get_pageSize(); }

std::int32_t ScrollBar::set_pageSize(std::int32_t value) {
  _scrollSlider->set_pageSize(value);
  invalidate();
  return value;
}

// A copy is sent because the original is still being delivered as the slider's event.
void ScrollBar::onChange(platform::events::Event& event) { dispatchEvent(event.clone()); }

}  // namespace com::corvix::components
