#include "widgets/components/Component.hpp"

#include <cmath>

#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace com::corvix::components {

std::vector<std::shared_ptr<Component>> Component::needsDraw;

namespace {
// True while drawAll runs.
bool passRunning = false;
// True when the last pass left widgets waiting: a stall that lasts frame after frame is traced once.
bool lastPassStalled = false;

const platform::system::ResetRegistration resetOfComponentQueue{"com::corvix::components::Component", [] {
  Component::needsDraw.clear();
  passRunning = false;
  lastPassStalled = false;
}};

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
  // A draw that asks for a pass gets the running one: a nested pass would lose the waiting widgets.
  if (passRunning) return;
  struct Running {
    Running() { passRunning = true; }
    ~Running() { passRunning = false; }
  } running;
  // The length is read on every step: a draw may queue further widgets, which this pass draws too.
  bool stalled = false;
  for (std::size_t i = 0; i < needsDraw.size(); ++i) {
    const auto widget = needsDraw[i];  // a draw may grow the list
    if (widget->drawsThisPass_ >= kMaxDrawsPerPass) {
      // Its flag stays up: it is not queued again in this pass and waits below for the next one.
      stalled = true;
      continue;
    }
    ++widget->drawsThisPass_;
    widget->drawNow();
    widget->drawDirty = false;
  }
  if (stalled && !lastPassStalled)
    TRACE("WARNING - widgets keep queuing each other's draws; the rest waits for the next frame");
  lastPassStalled = stalled;
  // Keep (once each) the widgets still waiting; the vector keeps its storage.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < needsDraw.size(); ++i) {
    Component& widget = *needsDraw[i];
    const bool waiting = widget.drawDirty && widget.drawsThisPass_ != 0;
    widget.drawsThisPass_ = 0;
    if (waiting) needsDraw[kept++] = needsDraw[i];
  }
  needsDraw.resize(kept);
}

void Component::invalidate() {
  Sprite::invalidate();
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

double Component::set_width(double w) {
  _width = w;
  invalidate();
  return w;
}

double Component::set_height(double h) {
  _height = h;
  invalidate();
  return h;
}

double Component::set_x(double value) {
  SimpleSprite::set_x(wholePixel(value));
  return value;
}

double Component::set_y(double value) {
  SimpleSprite::set_y(wholePixel(value));
  return value;
}

}  // namespace com::corvix::components
