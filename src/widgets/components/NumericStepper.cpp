/*
 * Holds a number that button presses, typing and setters can change, and shows it in a text field.
 * Each accepted change stores the value and invalidates; the next draw rounds it and writes the
 * text, unless typedDraw_ says to leave what the user typed. A press steps once and starts the
 * delay timer, whose end starts the repeat timer, and the mouse-up handler stops both. The timers
 * are made in init and the field and buttons in addChildren, so both must have run before the
 * stepper is drawn or pressed.
 */
#include "widgets/components/NumericStepper.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/app/Timer.hpp"
#include "platform/app/TimerEvent.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/RootStage.hpp"
#include "widgets/components/Rounding.hpp"
#include "widgets/components/SlicedRect.hpp"

namespace com::corvix::components {

using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;

std::shared_ptr<NumericStepper> NumericStepper::create(
    const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, double xpos, double ypos,
    const Listener& onChange) {
  auto stepper = makeWidget<NumericStepper>(parent, xpos, ypos);
  stepper->setSize(100, 32);
  if (onChange) stepper->addEventListener(Event::CHANGE, onChange);
  return stepper;
}

NumericStepper::NumericStepper()
    : _maximum(std::numeric_limits<double>::infinity()), _minimum(-std::numeric_limits<double>::infinity()) {}

NumericStepper::~NumericStepper() {
  // A running timer is kept alive by the timer queue; it must not tick on for a stepper that is gone.
  if (_delayTimer) _delayTimer->stop();
  // Both timers are null until init has run, hence the tests.
  if (_repeatTimer) _repeatTimer->stop();
}

void NumericStepper::init() {
  Component::init();
  _delayTimer = std::make_shared<platform::app::Timer>(DELAY_TIME, 1);
  _delayTimer->addEventListener(platform::app::TimerEvent::TIMER_COMPLETE,
                                Listener::method(this, &NumericStepper::onDelayComplete));
  _repeatTimer = std::make_shared<platform::app::Timer>(_repeatTime, 0);
  _repeatTimer->addEventListener(platform::app::TimerEvent::TIMER, Listener::method(this, &NumericStepper::onRepeat));
}

void NumericStepper::addChildren() {
  const auto self = std::static_pointer_cast<platform::display::DisplayObjectContainer>(shared_from_this());
  _valueText = InputText::create(self, 0, 0, "0", Listener::method(this, &NumericStepper::onValueTextChange));
  _valueText->set_restrict("-0123456789.");
  _valueText->set_width(fieldWidth());
  _minusBtn = PushButton::create(self, 0, 0, "-", {}, 32, 32);
  // Mouse-down and not a click, since a hold has to be timed from the moment the button goes down.
  _minusBtn->addEventListener(MouseEvent::MOUSE_DOWN, Listener::method(this, &NumericStepper::onMinus));
  _plusBtn = PushButton::create(self, 0, 0, "+", {}, 32, 32);
  _plusBtn->addEventListener(MouseEvent::MOUSE_DOWN, Listener::method(this, &NumericStepper::onPlus));
  // One bar, rounded only at its two ends.
  auto& field = _valueText->slicedRect->corners;
  field.topRight = field.bottomRight = CornerStyle::Square;
  auto& minus = _minusBtn->slicedRect->corners;
  minus.topLeft = minus.topRight = minus.bottomLeft = minus.bottomRight = CornerStyle::Square;
  auto& plus = _plusBtn->slicedRect->corners;
  plus.topLeft = plus.bottomLeft = CornerStyle::Square;
  _minusBtn->slicedRect->configureCorners();
  _plusBtn->slicedRect->configureCorners();
  _valueText->slicedRect->configureCorners();
}

void NumericStepper::setSize(double w, double h) {
  // The same size again changes nothing: the field keeps the width the last draw gave it.
  if (w == _width && h == _height) return;
  // The field gets the full width for now and the next draw narrows it: at 100 × 32 it is 100
  // wide, then 36.
  if (_valueText) _valueText->setSize(w, h);
  Component::setSize(w, h);
}

void NumericStepper::draw() {
  _plusBtn->set_x(_width - 32);
  _minusBtn->set_x(_width - 64);
  // The rounded number replaces the stored one. With precision 1 a typed 2.34 reads 2.34 in the
  // "change" listeners, which run before this draw, and 2.3 from get_value afterwards.
  _value = roundToDecimals(_value, _labelPrecision);
  if (typedDraw_ != TypedDraw::keepText) {
    std::string text = platform::system::num::numberToString(_value);
    // A typed "3." parses as 3 and would be shown as "3"; putting the point back lets the user go
    // on to "3.5".
    if (floatPending) text += '.';
    _valueText->set_text(text);
  }
  // Both marks serve a single draw; the next one starts without them.
  floatPending = false;
  typedDraw_ = TypedDraw::none;
  _valueText->set_width(fieldWidth());
  _valueText->drawNow();
}

double NumericStepper::fieldWidth() const { return std::max(0.0, _width - 64); }

void NumericStepper::sendChange() { dispatchEvent(std::make_shared<Event>(Event::CHANGE)); }

// The bound is tested on the result: at 9.5 with step 1 and maximum 10, 10.5 is refused, so the
// value stays 9.5 and no "change" goes out.
void NumericStepper::increment() { takeStep(_value + _step, _value + _step <= _maximum); }
void NumericStepper::decrement() { takeStep(_value - _step, _value - _step >= _minimum); }

void NumericStepper::takeStep(double next, bool allowed) {
  if (!allowed) return;  // refused, not cut to the bound
  // Stored before "change" is sent, so a listener that calls get_value sees the new number.
  _value = next;
  redraw();
  sendChange();
}

// Clearing the mark matters after a refused edit: with keepText left in place, draw would skip the
// text and the new value would not appear.
void NumericStepper::redraw() {
  typedDraw_ = TypedDraw::none;
  invalidate();
}

void NumericStepper::step(NumericStepperDirection direction) {
  if (direction == NumericStepperDirection::UP)
    increment();
  else
    decrement();
}

void NumericStepper::onMinus(MouseEvent&) { press(NumericStepperDirection::DOWN); }
void NumericStepper::onPlus(MouseEvent&) { press(NumericStepperDirection::UP); }

void NumericStepper::press(NumericStepperDirection direction) {
  step(direction);
  _direction = direction;
  // Reset first, so that a quick second press waits the whole delay again.
  _delayTimer->reset();
  _delayTimer->start();
  if (const auto stage = rootStage(*this))
    mouseUpSub_ = stage->subscribe(MouseEvent::MOUSE_UP, Listener::method(this, &NumericStepper::onMouseGoUp));
}

// The first repeat comes one interval after the delay: with the default times a held button steps
// at 0, 600 and 700 ms.
void NumericStepper::onDelayComplete(Event&) { _repeatTimer->start(); }

void NumericStepper::onRepeat(Event&) { step(_direction); }

// The button may be let go during the delay or during the repeats, so both timers are stopped. The
// next press subscribes again.
void NumericStepper::onMouseGoUp(MouseEvent&) {
  _delayTimer->stop();
  _repeatTimer->stop();
  mouseUpSub_.cancel();
}

void NumericStepper::onValueTextChange(Event& event) {
  // The stepper's listeners hear its own "change", not the field's.
  event.stopImmediatePropagation();
  const std::string& text = _valueText->get_text();
  // The last edit before the next draw decides: a point typed on the way and deleted again does not come back.
  floatPending = !text.empty() && text.back() == '.';
  const double typed = platform::system::num::parseFloat(text);
  // Words, a lone sign or point, and digits past the largest float give no usable number.
  if (!std::isfinite(typed) || !(_minimum <= typed && typed <= _maximum)) {
    // Typing "5" and deleting it before a draw leaves showValue, then keepText: the field stays
    // empty while the value stays 5. The state none is not touched, so a draw queued by a setter
    // or a step still shows its number.
    if (typedDraw_ == TypedDraw::showValue) typedDraw_ = TypedDraw::keepText;
    // The value stays as it was and the text is not corrected. With a minimum of 10, the "1" on
    // the way to "15" is refused here and the full "15" is taken.
    return;
  }
  _value = typed;
  typedDraw_ = TypedDraw::showValue;
  invalidate();
  sendChange();
}

// NaN fails both comparisons and is refused too. The argument is returned either way, so get_value
// tells whether it was taken.
double NumericStepper::set_value(double value) {
  if (_minimum <= value && value <= _maximum) {
    _value = value;
    redraw();
  }
  return value;
}

double NumericStepper::set_step(double value) {
  if (value < 0) throw std::invalid_argument("NumericStepper step must be positive.");
  // NaN is not below 0, so it passes the test above and needs its own.
  if (std::isnan(value)) {
    TRACE("WARNING: NumericStepper: step is not a number; it stays " + platform::system::num::numberToString(_step));
    return value;
  }
  _step = value;
  return value;
}

// Lowering the precision drops decimals for good at the next draw: 2.34 becomes 2.3, and going
// back to 2 decimals still shows 2.3.
std::int32_t NumericStepper::set_labelPrecision(std::int32_t value) {
  _labelPrecision = value;
  redraw();
  return value;
}

bool NumericStepper::refusedBound(double value, const char* which) const {
  if (!std::isnan(value)) return false;
  TRACE(std::string("WARNING: NumericStepper: ") + which + " is not a number; ignored");
  return true;
}

double NumericStepper::set_maximum(double value) {
  if (refusedBound(value, "maximum")) return value;
  _maximum = value;
  // A value of 8 becomes 5 when the maximum drops to 5, and stays 5 when the maximum is raised
  // again.
  if (_value > _maximum) {
    _value = _maximum;
    redraw();
  }
  return value;
}

double NumericStepper::set_minimum(double value) {
  if (refusedBound(value, "minimum")) return value;
  _minimum = value;
  if (_minimum > _value) {
    _value = _minimum;
    redraw();
  }
  return value;
}

// Needs the timer from init. The result is the argument, not the time in use: 5 returns 5 while
// the timer gets 10.
std::int32_t NumericStepper::set_repeatTime(std::int32_t ms) {
  _repeatTime = std::max(ms, 10);
  _repeatTimer->set_delay(_repeatTime);
  return ms;
}

}  // namespace com::corvix::components
