/*
 * Joins a caption, an inner slider and a numeric read-out into one widget. A change in the inner
 * slider reaches onSliderChange, which rewrites the read-out and then sends a fresh CHANGE event,
 * so listeners find the new text in place. The subclass picks the slider through a function
 * pointer. Values, ranges and ticks go straight to that slider, so addChildren must have run
 * before they are used.
 */
#include "widgets/components/UISlider.hpp"

#include <cmath>

#include "platform/events/Event.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/Rounding.hpp"

namespace com::corvix::components {

using platform::events::Event;
using platform::events::Listener;

UISlider::UISlider(SliderMaker sliderClass, std::string label)
    : _sliderClass(sliderClass), _labelText(std::move(label)) {}

void UISlider::addChildren() {
  const auto self = std::static_pointer_cast<platform::display::DisplayObjectContainer>(shared_from_this());
  _label = Label::create(self, 0, 0);
  _slider = _sliderClass(self, Listener::method(this, &UISlider::onSliderChange));
  _valueLabel = Label::create(self);
}

void UISlider::draw() {
  Component::draw();
  _label->set_text(_labelText);
  _label->drawNow();
  formatValueLabel();
}

void UISlider::formatValueLabel() {
  const double v = _slider->get_value();
  if (std::isnan(v)) {
    _valueLabel->set_text("NaN");
    return;
  }
  // Rounding comes first, then padding. With a precision of 2, "3.5" has one decimal and becomes
  // "3.50", while "3" gets a point and two zeros.
  std::string s = platform::system::num::numberToString(roundToDecimals(v, _precision));
  // Pad a plain decimal to the precision; an exponent or an infinity is shown as it is.
  if (s.find_first_of("eI") == std::string::npos && _precision > 0) {
    const auto point = s.find('.');
    const std::size_t decimals = point == std::string::npos ? 0 : s.size() - point - 1;
    if (point == std::string::npos) s += '.';
    // The comparison keeps the unsigned subtraction from wrapping when the text already has enough
    // decimals.
    if (decimals < static_cast<std::size_t>(_precision)) s.append(static_cast<std::size_t>(_precision) - decimals, '0');
  }
  _valueLabel->set_text(s);
  positionLabel();
}

void UISlider::onSliderChange(Event&) {
  formatValueLabel();
  dispatchEvent(std::make_shared<Event>(Event::CHANGE));
}

double UISlider::get_value() const { return _slider->get_value(); }

double UISlider::set_value(double value) {
  _slider->set_value(value);
  formatValueLabel();
  return value;
}

void UISlider::setSliderParams(double min, double max, double value) { _slider->setSliderParams(min, max, value); }
double UISlider::get_maximum() const { return _slider->get_maximum(); }
double UISlider::set_maximum(double value) { return _slider->set_maximum(value); }
double UISlider::get_minimum() const { return _slider->get_minimum(); }
double UISlider::set_minimum(double value) { return _slider->set_minimum(value); }

std::int32_t UISlider::set_labelPrecision(std::int32_t value) {
  if (value > kMaxPrecision) {
    TRACE("WARNING: UISlider: " + std::to_string(value) + " decimals asked; the read-out shows " +
          std::to_string(kMaxPrecision));
    _precision = kMaxPrecision;
  } else {
    _precision = value;
  }
  // The result is the number asked for, not the one in use: 25 comes back as 25 while 20 is
  // stored.
  return value;
}

const std::string& UISlider::set_label(const std::string& text) {
  _labelText = text;
  drawNow();
  return _labelText;
}

double UISlider::set_tick(double value) {
  _slider->set_tick(value);
  // Reading the tick back is how a refusal is noticed.
  if (_slider->get_tick() == value) _tick = value;
  return value;
}

}  // namespace com::corvix::components
