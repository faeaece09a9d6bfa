/*
 * Gives the kit's widgets deferred drawing, whole-pixel placement and an enabled state. A size
 * change calls invalidate, which puts the widget into the shared needsDraw queue at most once;
 * drawAll later draws the queue in order and empties it. A shared_ptr must own the widget before
 * setupWidget runs, because both queuing and adding to the parent take a shared pointer to it.
 */
#include "com/corvix/components/Component.hpp"

#include <cmath>

#include "platform/system/Resets.hpp"

namespace com::corvix::components {

std::vector<std::shared_ptr<Component>> Component::needsDraw;

namespace {
const platform::system::ResetRegistration resetOfComponentQueue{"com::corvix::components::Component",
                                                                [] { Component::needsDraw.clear(); }};

// Halves round upwards: 2.5 becomes 3 and -2.5 becomes -2.
double wholePixel(double v) { return std::floor(v + 0.5); }
}  // namespace

Component::Component(double width, double height) : _width(width), _height(height) {}

Component::~Component() = default;

void Component::setupWidget(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, double xpos,
                            double ypos) {
  move(xpos, ypos);
  init();
  if (parent) parent->addChild(std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this()));
}

void Component::init() {
  addChildren();
  invalidate();
}

void Component::drawAll() {
  // The length is read on every step: a draw may queue further widgets, which this pass draws too.
  for (std::size_t i = 0; i < needsDraw.size(); ++i) {
    // A copy of the pointer, not a reference: a draw that queues another widget can reallocate the
    // vector, and the copy keeps this widget alive until its flag is cleared.
    auto widget = needsDraw[i];
    widget->drawNow();
    widget->drawDirty = false;
  }
  needsDraw.clear();
}

void Component::invalidate() {
  Sprite::invalidate();
  // A widget already queued is not added twice, and one that invalidates itself inside its own
  // draw is not queued again, so drawAll does not loop on it.
  if (drawDirty || drawing_) return;
  auto self = std::dynamic_pointer_cast<Component>(weak_from_this().lock());
  if (!self) return;  // still being made: init queues it
  needsDraw.push_back(self);
  drawDirty = true;
}

void Component::move(double xpos, double ypos) {
  set_x(wholePixel(xpos));
  set_y(wholePixel(ypos));
}

void Component::setSize(double w, double h) {
  if (w == _width && h == _height) return;
  _width = w;
  _height = h;
  invalidate();
}

void Component::draw() { drawDirty = false; }

void Component::drawNow() {
  drawing_ = true;
  draw();
  drawing_ = false;
}

bool Component::set_enabled(bool value) {
  _enabled = value;
  set_mouseChildren(value);
  set_mouseEnabled(value);
  set_alpha(value ? 1.0 : 0.5);
  return value;
}

void Component::set_width(double w) {
  _width = w;
  invalidate();
}

void Component::set_height(double h) {
  _height = h;
  invalidate();
}

void Component::set_x(double value) { Sprite::set_x(wholePixel(value)); }

void Component::set_y(double value) { Sprite::set_y(wholePixel(value)); }

}  // namespace com::corvix::components
