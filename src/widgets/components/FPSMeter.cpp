/*
 * Counts frame events and shows the rate as text after a prefix. Each frame adds to a count; once
 * at least 1000 ms have passed, the count becomes a rate, the label is redrawn and a new interval
 * begins. Removal from the stage ends the counting.
 */
#include "widgets/components/FPSMeter.hpp"

#include <cmath>

#include "platform/events/Event.hpp"
#include "platform/system/Clock.hpp"
#include "widgets/components/Label.hpp"

namespace com::corvix::components {

using platform::events::Event;
using platform::events::Listener;
using platform::system::Clock;

std::shared_ptr<FPSMeter> FPSMeter::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                           double xpos, double ypos, const std::string& prefix) {
  auto meter = makeWidget<FPSMeter>(parent, xpos, ypos);
  meter->_prefix = prefix;
  meter->_frames = 0;
  meter->_startTime = Clock::getTimer();
  meter->setSize(50, 20);
  // makeWidget has already attached the meter, so a stage is present here only if the parent is on
  // one; otherwise counting waits for a call to start().
  if (meter->get_stage()) meter->start();
  meter->addEventListener(Event::REMOVED_FROM_STAGE, Listener::method(meter.get(), &FPSMeter::onRemovedFromStage));
  return meter;
}

void FPSMeter::addChildren() {
  Component::addChildren();
  _label = Label::create(std::static_pointer_cast<platform::display::DisplayObjectContainer>(shared_from_this()));
  _label->set_autoSize(true);
}

void FPSMeter::draw() { _label->set_text(_prefix + std::to_string(_fps)); }

void FPSMeter::start() { addEventListener(Event::ENTER_FRAME, Listener::method(this, &FPSMeter::onEnterFrame)); }

void FPSMeter::stop() { removeEventListener(Event::ENTER_FRAME, Listener::method(this, &FPSMeter::onEnterFrame)); }

void FPSMeter::onEnterFrame(Event&) {
  ++_frames;
  const std::int32_t now = Clock::getTimer();
  const std::int32_t elapsed = now - _startTime;
  if (elapsed < 1000) return;
  // Divides by the real elapsed time, as the interval usually overshoots a second, and rounds to
  // nearest: 61 frames in 1016 ms give 60.04, shown as 60.
  _fps = static_cast<std::int32_t>(std::floor(_frames * 1000.0 / elapsed + 0.5));
  _frames = 0;
  _startTime = now;
  // Draws at once instead of queuing for the next pass.
  drawNow();
}

void FPSMeter::onRemovedFromStage(Event&) { stop(); }

const std::string& FPSMeter::set_prefix(const std::string& value) {
  _prefix = value;
  return _prefix;
}

}  // namespace com::corvix::components
