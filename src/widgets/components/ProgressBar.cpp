/*
 * Builds a track sprite with a fill sprite above it, and keeps `_value` and `_max` as the state
 * behind the fill. `draw` paints both at full length; the setters then touch only the fill's
 * scale, through `update`. `update` uses `_bar`, so the children must exist before a draw or a
 * setter call.
 */
#include "widgets/components/ProgressBar.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/display/Sprite.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/DrawableSize.hpp"
#include "widgets/components/Style.hpp"

namespace com::corvix::components {

namespace {
// How far a negative value may mirror the bar, in bar lengths: beyond it the picture is off every screen
// and the numbers only strain the renderer.
constexpr double kMostMirrored = 1 << 20;
}  // namespace

std::shared_ptr<ProgressBar> ProgressBar::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                                 double xpos, double ypos) {
  return makeWidget<ProgressBar>(parent, xpos, ypos);
}

ProgressBar::ProgressBar() = default;

ProgressBar::~ProgressBar() = default;

void ProgressBar::init() {
  Component::init();
  setSize(100, 10);
}

void ProgressBar::addChildren() {
  _back = std::make_shared<platform::display::Sprite>();
  addChild(_back);
  _bar = std::make_shared<platform::display::Sprite>();
  _bar->set_x(1);
  _bar->set_y(1);
  addChild(_bar);
}

void ProgressBar::draw() {
  Component::draw();
  if (drawableSize(_width, _height, "ProgressBar")) {
    auto& back = _back->get_graphics();
    back.clear();
    back.beginFill(static_cast<std::uint32_t>(Style::BACKGROUND) & 0xFFFFFF);
    back.drawRect(0, 0, _width, _height);
    back.endFill();
    auto& bar = _bar->get_graphics();
    bar.clear();
    bar.beginFill(static_cast<std::uint32_t>(Style::PROGRESS_BAR) & 0xFFFFFF);
    // The fill starts at (1, 1), so two pixels less each way leave a one-pixel rim: a 100 × 10 box
    // gets a 98 × 8 fill.
    bar.drawRect(0, 0, _width - 2, _height - 2);
    bar.endFill();
  }
  update();
}

void ProgressBar::update() {
  const double ratio = _value / _max;
  // With a maximum of 0, 0 / 0 is NaN and -5 / 0 is infinite; both give scale 0. The test comes
  // first because clamp cannot order a NaN.
  _bar->set_scaleX(std::isfinite(ratio) ? std::clamp(ratio, -kMostMirrored, 1.0) : 0.0);
}

double ProgressBar::set_value(double v) {
  if (std::isnan(v)) {
    TRACE("WARNING: ProgressBar: value is not a number; ignored");
    return v;
  }
  _value = std::min(v, _max);
  update();
  return v;
}

double ProgressBar::set_maximum(double m) {
  if (std::isnan(m)) {
    TRACE("WARNING: ProgressBar: maximum is not a number; ignored");
    return m;
  }
  _max = m;
  // Value 8 of 10 with a new maximum of 5 becomes 5, a full bar; going back to 10 leaves it at 5,
  // half full.
  _value = std::min(_value, _max);
  update();
  return m;
}

}  // namespace com::corvix::components
