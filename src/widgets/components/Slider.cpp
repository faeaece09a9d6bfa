/*
 * Keeps a number within a range and ties it both ways to the place of a handle on a track. Values
 * set from code pass through setRangeField, which corrects the value and then places the handle.
 * User input goes the other way: the handle moves first, valueFromHandle reads the value back and
 * a "change" follows. A drag opens in startHandleDrag, is followed by onSlide and closes in
 * onDrop. The value is stored unrounded, and the tick applies when get_value reads it.
 */
#include "widgets/components/Slider.hpp"

#include <algorithm>
#include <cmath>

#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/geom/Matrix.hpp"
#include "platform/geom/Rectangle.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/RootStage.hpp"
#include "widgets/components/Rounding.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/Style.hpp"

namespace com::corvix::components {

using platform::events::Listener;
using platform::events::MouseEvent;

namespace {

std::shared_ptr<platform::display::BitmapData> knob;

// Once this callback has run, the next knobTexture call draws a new disc in the highlight colour
// of that moment.
const platform::system::ResetRegistration resetOfKnob{"com::corvix::components::Slider knob", [] { knob.reset(); }};

}  // namespace

const std::shared_ptr<platform::display::BitmapData>& Slider::knobTexture() {
  if (!knob) {
    // A disc in the highlight colour filling the texture, drawn once and shared by every slider.
    knob = std::make_shared<platform::display::BitmapData>(KNOB_SIZE, KNOB_SIZE, true, 0);
    const auto disc = std::make_shared<platform::display::Shape>();
    auto& g = disc->get_graphics();
    g.beginFill(static_cast<std::uint32_t>(Style::BUTTON_HL) & 0xFFFFFF, 1.0);
    g.drawCircle(0, 0, KNOB_SIZE / 2.0);
    g.endFill();
    // The circle is drawn around (0, 0), so the matrix shifts it by 8, half the side of 16;
    // otherwise only a quarter of it would land on the texture.
    knob->draw(disc, platform::geom::Matrix(1, 0, 0, 1, KNOB_SIZE / 2.0, KNOB_SIZE / 2.0));
  }
  return knob;
}

std::shared_ptr<Slider> Slider::create(SliderOrientation orientation,
                                       const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                       double xpos, double ypos, const Listener& onChange) {
  return makeListenedWidget<Slider>(parent, xpos, ypos, onChange, orientation);
}

Slider::Slider(SliderOrientation orientation) : _orientation(orientation) {
  if (!nineSlices) nineSlices = Style::medSlices;
  knobTexture();
}

Slider::~Slider() = default;

void Slider::init() {
  Component::init();
  if (horizontal())
    setSize(100, 10);
  else
    setSize(10, 100);
}

void Slider::addChildren() {
  _back = std::make_shared<platform::display::Sprite>();
  // The track goes in before the handle, so the handle lies on top and takes the presses made on
  // it.
  addChild(_back);
  _handle = std::make_shared<platform::display::Sprite>();
  if (!slicedRect) slicedRect = std::make_shared<SlicedRect>(nineSlices);
  slicedRect->addChildren(*_back);
  circleKnob = std::make_shared<platform::display::Bitmap>(knobTexture());
  _handle->addChild(circleKnob);
  circleKnob->set_y(-3);  // the knob stands out across the track by as much on both sides
  _handle->addEventListener(MouseEvent::MOUSE_DOWN, Listener::method(this, &Slider::onDrag));
  _handle->set_buttonMode(true);
  _handle->set_useHandCursor(true);
  addChild(_handle);
}

void Slider::draw() {
  Component::draw();
  if (!std::isfinite(_width) || !std::isfinite(_height)) {
    TRACE("WARNING: Slider: size " + platform::system::num::numberToString(_width) + " x " +
          platform::system::num::numberToString(_height) + " is not a size; not drawn");
    return;
  }
  slicedRect->resize(_width, _height);
  // A pointer to a virtual member still calls the override, so a derived slider's own onBackClick
  // runs. Removal depends on this fresh listener comparing equal to the one added in an earlier
  // draw.
  const Listener press = Listener::method(this, &Slider::onBackClick);
  if (_backClick)
    _back->addEventListener(MouseEvent::MOUSE_DOWN, press);
  else
    _back->removeEventListener(MouseEvent::MOUSE_DOWN, press);
  drawHandle();
}

// The value comes last because each step corrects it against the range so far. From 0 to 100, the
// call (200, 300, 250) moves the value to 100, then 200, then 250; set first, 250 would have been
// cut to 100.
void Slider::setSliderParams(double min, double max, double value) {
  set_minimum(min);
  set_maximum(max);
  set_value(value);
}

double Slider::get_value() const { return roundToStep(_value, _tick); }

double Slider::set_value(double value) { return setRangeField(_value, value, "value"); }
double Slider::set_minimum(double value) { return setRangeField(_min, value, "minimum"); }
double Slider::set_maximum(double value) { return setRangeField(_max, value, "maximum"); }

// The result is the argument, not what was stored: set_value(150) in 0 to 100 stores 100 and
// returns 150. The handle is placed at once, so addChildren must have run before.
double Slider::setRangeField(double& field, double value, const char* what) {
  if (std::isnan(value)) {
    TRACE(std::string("WARNING: Slider: ") + what + " is not a number; ignored");
    return value;
  }
  field = value;
  correctValue();
  positionHandle();
  return value;
}

double Slider::set_tick(double value) {
  // The negated test also catches NaN, which a plain value <= 0 would let through.
  if (!(value > 0) || !std::isfinite(value)) {
    TRACE("WARNING: Slider: tick " + platform::system::num::numberToString(value) +
          " is not a positive number; the tick stays " + platform::system::num::numberToString(_tick));
    return value;
  }
  _tick = value;
  return value;
}

bool Slider::set_backClick(bool value) {
  _backClick = value;
  invalidate();
  return value;
}

// In a range from 100 down to 0, a value of 120 becomes 100. Equal bounds pin the value to that
// bound.
void Slider::correctValue() {
  if (_max > _min)
    _value = std::max(std::min(_value, _max), _min);
  else
    _value = std::min(std::max(_value, _max), _min);
}

double Slider::handleLength() const { return horizontal() ? _handle->get_width() : _handle->get_height(); }

void Slider::drawHandle() { positionHandle(); }

void Slider::positionHandle() {
  // The travel is the length less the thickness; an empty or unknown share is the minimum's end.
  const double travel = std::max(0.0, horizontal() ? _width - _height : _height - _width);
  // On a slider 100 long and 10 thick the travel is 90, so 25 in 0 to 100 lies 22.5 along it.
  // Standing upright, that is y 67.5, because y grows downwards while the value grows upwards.
  double share = (_value - _min) / (_max - _min);
  if (!std::isfinite(share)) share = 0;
  if (horizontal()) {
    _handle->set_x(share * travel);
  } else {
    _handle->set_y(travel - share * travel);
    _handle->set_x(-3);
  }
}

double Slider::valueFromHandle() const {
  const double travel = horizontal() ? get_width() - _height : get_height() - _width;
  // No travel means nothing to divide by, and the handle can stand for one value only.
  if (!(travel > 0)) return _min;
  const double along = horizontal() ? _handle->get_x() : travel - _handle->get_y();
  return along / travel * (_max - _min) + _min;
}

void Slider::sendChange() { dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::CHANGE)); }

void Slider::onBackClick(MouseEvent& event) {
  TRACE("BACK DOWN 1");
  const double thickness = horizontal() ? _height : _width;
  // The floor of 0 is needed by std::clamp, whose upper bound must not lie below the lower one.
  const double travel = std::max(0.0, (horizontal() ? _width : _height) - thickness);
  // A press at 50 on a track 100 long and 10 thick puts the handle at 45, half of the travel of
  // 90. A press at 2 gives -3 and is held at 0.
  const double at = std::clamp((horizontal() ? get_mouseX() : get_mouseY()) - thickness / 2, 0.0, travel);
  if (horizontal())
    _handle->set_x(at);
  else
    _handle->set_y(at);
  _value = valueFromHandle();
  sendChange();  // also when the value stays
  event.stopImmediatePropagation();
}

void Slider::onDrag(MouseEvent&) {
  const double travel = horizontal() ? _width - _height : _height - _width;
  // The upright bounds start at x -3, where positionHandle puts the handle, so a drag does not
  // shift it sideways.
  startHandleDrag(horizontal() ? platform::geom::Rectangle(0, 0, travel, 0)
                               : platform::geom::Rectangle(-3, 0, 0, travel));
}

void Slider::startHandleDrag(const platform::geom::Rectangle& bounds) {
  const auto stage = rootStage(*this);
  if (!stage) {
    TRACE("WARNING: Slider: no stage to drag the handle on");
    return;
  }
  // The high priority lets onDrop run, and stop the event, before stage listeners of lower
  // priority see the release.
  dropSub_ = stage->subscribe(MouseEvent::MOUSE_UP, Listener::method(this, &Slider::onDrop), false, 9999);
  slideSub_ = stage->subscribe(MouseEvent::MOUSE_MOVE, Listener::method(this, &Slider::onSlide));
  // The handle follows the pointer on that stage, also when this slider was built off it.
  setStageReference(stage);
  _handle->startDrag(false, bounds);
}

void Slider::onSlide(MouseEvent&) {
  // Not corrected: the drag bounds keep the handle on the track.
  slideTo(valueFromHandle());
}

void Slider::slideTo(double value) {
  const double old = _value;
  _value = value;
  // The new value is stored before the event goes out, so listeners read it. Pointer moves that
  // leave the handle in place send nothing.
  if (_value != old) sendChange();  // a value that is not a number differs from everything
}

// The value is not read again on release; it stays as the last mouse move left it.
void Slider::onDrop(MouseEvent& event) {
  dropSub_.cancel();
  slideSub_.cancel();
  _handle->stopDrag();
  event.stopImmediatePropagation();
}

}  // namespace com::corvix::components
