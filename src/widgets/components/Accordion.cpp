/*
 * Stacks collapsible windows in a vertical box and keeps _windows in the same order as they were
 * placed there. Size changes are turned into one common section height, which draw hands to the
 * windows before the box stacks them again. A press on a title arrives as the window's select
 * event; the handler either closes everything and runs the section's callback, or changes which
 * sections are minimized, restacks the box and passes the event on to the accordion's own
 * listeners.
 */
#include "widgets/components/Accordion.hpp"

#include <algorithm>
#include <cmath>

#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/VBox.hpp"
#include "widgets/components/WindowComponent.hpp"

namespace com::corvix::components {

using platform::events::Event;
using platform::events::Listener;
using platform::system::num::numberToString;

std::shared_ptr<Accordion> Accordion::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                             double xpos, double ypos, bool autoSize) {
  return makeWidget<Accordion>(parent, xpos, ypos, autoSize);
}

Accordion::Accordion(bool autoSize_) : autoSize(autoSize_) {}

void Accordion::init() {
  Component::init();
  // With no sections yet the formula adds a title bar, giving a section height of 140; draw has
  // nothing to lay out.
  setSize(100, 120);
}

void Accordion::addChildren() {
  _vbox = VBox::create();
  addChild(_vbox);
  _vbox->set_spacing(0);
  _windows.clear();
}

// At height 200 with three sections and 20-pixel titles, each is 200 - 2 * 20 = 160 tall, and 160
// plus two closed titles fills the 200. The cast comes before the subtraction because an unsigned
// count of 0 would wrap.
double Accordion::sectionHeight(double h) const {
  return h - (static_cast<double>(_windows.size()) - 1) * categoryH;
}

std::shared_ptr<WindowComponent> Accordion::addWindow(const std::string& title) {
  return addWindowAt(title, getWindowCount());
}

std::shared_ptr<WindowComponent> Accordion::addWindowAt(const std::string& title, int index) {
  // With three sections, -1 becomes 0 and 9 becomes 3, so the insertion below stays within the
  // list.
  index = std::max(std::min(index, getWindowCount()), 0);
  // The title bar's height and margin must be in place before the window builds its children.
  auto window = std::make_shared<WindowComponent>(title, 10, 10);
  window->titleBarH = categoryH;
  window->titleBarMargin = categoryMargin;
  window->setupWidget(nullptr, 0, 0);
  _vbox->addChildAt(window, index);
  window->set_minimized(true);
  window->set_draggable(false);
  window->addEventListener(WindowComponent::SELECT, Listener::method(this, &Accordion::onWindowSelect));
  if (const auto& face = window->get_panel()->slicedRect) face->makeSquare();
  _windows.insert(_windows.begin() + index, window);
  // The section's height becomes the accordion's: each section added makes the accordion shorter.
  _winHeight = sectionHeight(_height);
  // setSize takes the closed titles off once more for the sections: from 120, a second section
  // leaves the accordion at 100 and each section at 80.
  setSize(_winWidth, _winHeight);
  return window;
}

void Accordion::addCallback(const std::shared_ptr<WindowComponent>& section, std::function<void()> fn) {
  for (Callback& c : callbacks) {
    // Neither ordered before the other means the same owner. This needs no lock, and a new window
    // never matches the entry of a dead one.
    if (!c.section.owner_before(section) && !section.owner_before(c.section)) {
      c.fn = std::move(fn);
      return;
    }
  }
  callbacks.push_back({section, std::move(fn)});
}

// The pointer leads into the callbacks vector, so adding a callback can invalidate it.
const Accordion::Callback* Accordion::callbackOf(const std::shared_ptr<WindowComponent>& section) const {
  for (const Callback& c : callbacks)
    if (!c.section.owner_before(section) && !section.owner_before(c.section)) return &c;
  return nullptr;
}

std::shared_ptr<WindowComponent> Accordion::getOpenWindow() const {
  for (const auto& w : _windows)
    if (!w->get_minimized()) return w;
  return nullptr;
}

std::shared_ptr<WindowComponent> Accordion::getWindowAt(int index) const {
  if (index < 0 || index >= getWindowCount()) return nullptr;
  return _windows[static_cast<std::size_t>(index)];
}

std::int32_t Accordion::getWindowHeight() const { return platform::system::num::toInt(_winHeight); }

void Accordion::closeAll() {
  for (std::size_t i = 0; i < _windows.size(); ++i) _windows[i]->set_minimized(true);
  _vbox->draw();
}

namespace {
bool acceptWidth(double w) { return w >= 0 && w <= SlicedRect::kMaxSize; }
// Negative heights must pass: starting at 120, four sections bring the accordion to 0 and a fifth
// to -80.
bool acceptHeight(double h) { return std::fabs(h) <= SlicedRect::kMaxSize; }  // false for NaN
}  // namespace

void Accordion::setSize(double w, double h) {
  if (!acceptWidth(w) || !acceptHeight(h)) {
    TRACE("[WARN] Accordion: size " + numberToString(w) + " x " + numberToString(h) + " ignored");
    return;
  }
  Component::setSize(w, h);
  _winWidth = w;
  _winHeight = sectionHeight(h);
  draw();
}

double Accordion::set_width(double w) {
  if (!acceptWidth(w)) {
    TRACE("[WARN] Accordion: width " + numberToString(w) + " ignored");
    // Hands back the refused value, not the width still in force.
    return w;
  }
  _winWidth = w;
  return Component::set_width(w);
}

double Accordion::set_height(double h) {
  if (!acceptHeight(h)) {
    TRACE("[WARN] Accordion: height " + numberToString(h) + " ignored");
    return h;
  }
  _winHeight = sectionHeight(h);
  return Component::set_height(h);
}

void Accordion::draw() {
  // However small the accordion, a section keeps at least the height of its title bar.
  _winHeight = std::max(_winHeight, static_cast<double>(categoryH));
  for (std::size_t i = 0; i < _windows.size(); ++i) {
    // Without autoSize the windows keep their own sizes and are only restacked.
    if (autoSize) _windows[i]->setSize(_winWidth, _winHeight);
    _vbox->draw();
  }
}

void Accordion::onWindowSelect(Event& event) {
  const auto section = event.targetAs<WindowComponent>();
  if (!section) return;
  if (const Callback* c = callbackOf(section)) {
    // A copy: the callback may replace itself.
    const auto fn = c->fn;
    // Closing comes first, so a section opened by the callback stays open. The return below skips
    // the dispatch: the accordion's listeners hear nothing of this press.
    closeAll();
    if (fn) fn();
    return;
  }
  // In toggle mode a press on the open section closes it, leaving none open; otherwise that press
  // changes nothing, yet the event still goes out.
  if (categoryToggle) {
    for (std::size_t i = 0; i < _windows.size(); ++i)
      if (_windows[i] != section) _windows[i]->set_minimized(true);
    section->set_minimized(!section->get_minimized());
  } else if (section->get_minimized()) {
    for (std::size_t i = 0; i < _windows.size(); ++i) _windows[i]->set_minimized(true);
    section->set_minimized(false);
  }
  _vbox->draw();
  dispatchEvent(event.clone());
}

}  // namespace com::corvix::components
