/*
 * Keeps a value and the place of a thumb in step, in both directions. Setters clamp the value and
 * then place the thumb; a track press or a drag moves the thumb first, reads the value back from
 * its place and sends "change" if it differs. draw fits the track face, applies the backClick
 * setting and has drawHandle draw and place the thumb. A drag lasts from onDrag to onDrop, held by
 * two stage subscriptions.
 */
#include "com/corvix/components/Slider.hpp"

#include <algorithm>
#include <cmath>

#include "com/corvix/components/RootStage.hpp"
#include "com/corvix/components/SlicedRect.hpp"
#include "com/corvix/components/Style.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/geom/Rectangle.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace com::corvix::components {

using platform::events::Listener;
using platform::events::MouseEvent;

namespace {

// Built on the first request and then reused; after a reset the next request builds it again.
std::shared_ptr<platform::display::BitmapData> knob;

const platform::system::ResetRegistration resetOfKnob{"com::corvix::components::Slider knob", [] { knob.reset(); }};

}  // namespace

const std::shared_ptr<platform::display::BitmapData>& Slider::knobTexture() {
  if (!knob) {
    // A white disc with a soft edge: coverage of each pixel by a circle of diameter KNOB_SIZE.
    knob = std::make_shared<platform::display::BitmapData>(KNOB_SIZE, KNOB_SIZE, true, 0);
    const double c = KNOB_SIZE / 2.0;
    for (int y = 0; y < KNOB_SIZE; ++y) {
      for (int x = 0; x < KNOB_SIZE; ++x) {
        // Distance from the pixel's centre to the disc's centre. With size 8, c is 4: pixel (3, 3)
        // is 0.71 away and fully opaque, pixel (0, 2) is 3.81 away, so its cover is 0.69 and its
        // alpha 176, and corner (0, 0) at 4.95 clamps to 0.
        const double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
        const double cover = std::clamp(c + 0.5 - d, 0.0, 1.0);
        knob->setPixel32(x, y, (static_cast<std::uint32_t>(std::lround(cover * 255)) << 24) | 0xFFFFFF);
      }
    }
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
}

Slider::~Slider() = default;

void Slider::init() {
  // The base step makes the children and queues the first draw, so the size set below is in place
  // when that draw runs.
  Component::init();
  if (horizontal())
    setSize(100, 10);
  else
    setSize(10, 100);
}

void Slider::addChildren() {
  _back = std::make_shared<platform::display::Sprite>();
  _handle = std::make_shared<platform::display::Sprite>();
  if (!slicedRect) slicedRect = std::make_shared<SlicedRect>(nineSlices);
  slicedRect->addChildren(*_back);
  addChild(_back);
  circleKnob = std::make_shared<platform::display::Bitmap>(knobTexture());
  _handle->addChild(circleKnob);
  addChild(_handle);
  _handle->addEventListener(MouseEvent::MOUSE_DOWN, Listener::method(this, &Slider::onDrag));
}

void Slider::draw() {
  Component::draw();
  // Tested before the slices and the thumb are touched, so what was drawn earlier stays as it is.
  if (!std::isfinite(_width) || !std::isfinite(_height)) {
    TRACE("WARNING: Slider: size " + platform::system::num::numberToString(_width) + " x " +
          platform::system::num::numberToString(_height) + " is not a size; not drawn");
    return;
  }
  slicedRect->resize(_width, _height);
  // backClick takes effect here and not in its setter, which only queues the draw that gets to
  // this point.
  const Listener press = Listener::method(this, &Slider::onBackClick);
  if (_backClick)
    _back->addEventListener(MouseEvent::MOUSE_DOWN, press);
  else
    _back->removeEventListener(MouseEvent::MOUSE_DOWN, press);
  drawHandle();
}

void Slider::setSliderParams(double min, double max, double value) {
  // The value goes last so that it meets the new limits: with the starting range of 0 to 100,
  // setting 300 before a maximum of 500 would cut it to 100.
  set_minimum(min);
  set_maximum(max);
  set_value(value);
}

double Slider::set_value(double value) { return setRangeField(_value, value, "value"); }
double Slider::set_minimum(double value) { return setRangeField(_min, value, "minimum"); }
double Slider::set_maximum(double value) { return setRangeField(_max, value, "maximum"); }

// Needs the thumb sprite, so the setters may be called only after addChildren. A NaN is handed
// back to the caller while the field keeps its old number.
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

bool Slider::set_backClick(bool value) {
  _backClick = value;
  invalidate();
  return value;
}

void Slider::correctValue() {
  // With minimum 100 and maximum 0, a value of 130 takes the second branch and becomes 100. Equal
  // limits force the value to that one number.
  if (_max > _min)
    _value = std::max(std::min(_value, _max), _min);
  else
    _value = std::min(std::max(_value, _max), _min);
}

double Slider::handleLength() const { return horizontal() ? _handle->get_width() : _handle->get_height(); }

void Slider::drawHandle() {
  // A negative thickness counts as 0, which gives an empty square and a knob scaled to nothing.
  const double side = std::max(0.0, horizontal() ? _height : _width);
  auto& g = _handle->get_graphics();
  g.clear();
  g.beginFill(static_cast<std::uint32_t>(Style::BUTTON_HL) & 0xFFFFFF);
  g.drawRect(0, 0, side, side);
  g.endFill();
  // The knob sits in the middle of the square and never sticks out of it.
  const double scale = std::min(1.0, side / KNOB_SIZE);
  // A side of 10 leaves the knob at scale 1 with an offset of 1; a side of 4 gives scale 0.5 and
  // offset 0.
  circleKnob->set_scaleX(scale);
  circleKnob->set_scaleY(scale);
  circleKnob->set_x((side - KNOB_SIZE * scale) / 2);
  circleKnob->set_y((side - KNOB_SIZE * scale) / 2);
  positionHandle();
}

void Slider::positionHandle() {
  // On a track of 100 with a thumb of 10, value 25 in 0 to 100 gives 0.25 * 90 = 22.5. A reversed
  // range needs no special case, since both differences change sign.
  const double share = (_value - _min) / (_max - _min);
  if (horizontal())
    _handle->set_x(share * (get_width() - _handle->get_width()));
  else
    _handle->set_y(share * (get_height() - _handle->get_height()));
  // An empty range divides zero by zero: the thumb goes to the start.
  if (!(_handle->get_x() >= 0)) _handle->set_x(0);
  // The test is negated because every comparison with NaN is false: a plain "less than 0" would
  // let it through.
  if (!(_handle->get_y() >= 0)) _handle->set_y(0);
}

// The inverse of positionHandle: a thumb at 22.5 with 90 of free track gives 25 in 0 to 100. With
// no free track there is nothing to divide by, so the minimum is returned.
double Slider::valueFromHandle() const {
  const double track = (horizontal() ? _width : _height) - handleLength();
  if (track == 0) return _min;
  const double at = horizontal() ? _handle->get_x() : _handle->get_y();
  return at / track * (_max - _min) + _min;
}

void Slider::sendChange() { dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::CHANGE)); }

void Slider::onBackClick(MouseEvent& event) {
  const double old = _value;
  const double length = handleLength();
  const double track = (horizontal() ? _width : _height) - length;
  // Half the thumb is taken off to centre it on the press: with a 10 long thumb, a press at 50
  // puts it at 45 and a press at 2 at 0. The inner max keeps the upper bound from falling below 0
  // when the thumb is longer than the track, as std::clamp requires ordered bounds.
  const double at = std::clamp((horizontal() ? get_mouseX() : get_mouseY()) - length / 2, 0.0, std::max(0.0, track));
  if (horizontal())
    _handle->set_x(at);
  else
    _handle->set_y(at);
  _value = valueFromHandle();
  if (_value != old) sendChange();
  event.stopImmediatePropagation();
}

void Slider::onDrag(MouseEvent&) {
  const auto stage = rootStage(*this);
  if (!stage) {
    TRACE("WARNING: Slider: no stage to drag the thumb on");
    return;
  }
  // Both listeners sit on the stage because the pointer can leave the thumb while the button is
  // down.
  dropSub_ = stage->subscribe(MouseEvent::MOUSE_UP, Listener::method(this, &Slider::onDrop), false, 9999);
  slideSub_ = stage->subscribe(MouseEvent::MOUSE_MOVE, Listener::method(this, &Slider::onSlide));
  // The thumb follows the pointer on that stage, also when this slider was built off it.
  setStageReference(stage);
  // The thumb's own length is left out of the bounds, so its far edge stops at the end of the
  // track: 100 - 10 leaves 90.
  const double room = (horizontal() ? _width : _height) - handleLength();
  _handle->startDrag(false, horizontal() ? platform::geom::Rectangle(0, 0, room, 0)
                                         : platform::geom::Rectangle(0, 0, 0, room));
}

void Slider::onSlide(MouseEvent&) {
  const double old = _value;
  // Not corrected: the drag bounds keep the thumb on the track.
  _value = valueFromHandle();
  if (_value != old) sendChange();  // a value that is not a number differs from everything
}

// Sends no "change" of its own, since onSlide reports the value as the thumb moves.
void Slider::onDrop(MouseEvent& event) {
  dropSub_.cancel();
  slideSub_.cancel();
  _handle->stopDrag();
  event.stopImmediatePropagation();
}

}  // namespace com::corvix::components
