/*
 * Makes a window from a body panel and, when a title was given, a title bar to drag it by.
 * Ordinary children go into the panel's content, while the window's own parts are attached through
 * the base class. Minimizing detaches the panel but keeps it, and the reported height follows from
 * whether it is attached. Size and colour reach the parts in draw. The free function at the end
 * walks up from an event's target to tell whether the event belongs to the interface or to what
 * lies beneath it.
 */
#include "widgets/components/WindowComponent.hpp"

#include <algorithm>
#include <cmath>

#include "base/RunState.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"
#include "platform/events/MouseEvent.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/WheelMenu.hpp"

namespace com::corvix::components {

using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;

std::shared_ptr<WindowComponent> WindowComponent::create(
    const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, double xpos, double ypos,
    const std::optional<std::string>& title, int width, int height) {
  return makeWidget<WindowComponent>(parent, xpos, ypos, title, width, height);
}

WindowComponent::WindowComponent(std::optional<std::string> title, int width, int height)
    : initialSize(width, height), _title(std::move(title)) {}

void WindowComponent::init() {
  Component::init();
  setSize(initialSize.x, initialSize.y);
}

void WindowComponent::addChildren() {
  // A subclass may have built its own body first; it is kept.
  if (!_panel) _panel = Panel::create(nullptr, 0, titleBarH);
  _panel->set_visible(!_minimized);
  // The overridden addChild would send the panel into its own content now that _panel is set; the
  // base call attaches it to the window itself.
  Component::addChildAt(_panel, get_numChildren());
  // Without a title there is no bar, label or drag handle, and a later set_title only stores the
  // text. The body still starts titleBarH down.
  if (!_title) return;

  _titleBar = Panel::create();
  _titleBar->set_filters({});
  _titleBar->set_buttonMode(true);
  _titleBar->set_useHandCursor(true);
  _titleBar->addEventListener(MouseEvent::MOUSE_DOWN, Listener::method(this, &WindowComponent::onMouseGoDown));
  _titleBar->addEventListener(MouseEvent::MOUSE_OVER, Listener::method(this, &WindowComponent::onMouseGoOver));
  _titleBar->addEventListener(MouseEvent::MOUSE_OUT, Listener::method(this, &WindowComponent::onMouseGoOut));
  _titleBar->set_height(titleBarH);
  Component::addChildAt(_titleBar, get_numChildren());
  _titleLabel = ui::BitmapLabel::create(_titleBar->content, titleBarMargin, 1, *_title, nullptr, false);
}

// Asks where the panel really is instead of trusting _minimized, so repeated set_minimized calls
// neither add nor remove it twice.
bool WindowComponent::bodyShown() const { return _panel && _panel->get_parent().get() == this; }

// _height itself is kept while the window is minimized, so restoring brings the former height
// back.
double WindowComponent::get_height() const { return bodyShown() ? _height : titleBarH; }

std::shared_ptr<platform::display::DisplayObject> WindowComponent::addChild(
    const std::shared_ptr<platform::display::DisplayObject>& child) {
  if (!_panel) return Component::addChild(child);  // before addChildren made the body
  return _panel->content->addChild(child);
}

std::shared_ptr<platform::display::DisplayObject> WindowComponent::addRawChild(
    const std::shared_ptr<platform::display::DisplayObject>& child) {
  return Component::addChildAt(child, get_numChildren());
}

// The panel must exist by now; unlike addChild, this has no fallback for an earlier call.
const std::shared_ptr<platform::display::Sprite>& WindowComponent::get_content() const { return _panel->content; }

void WindowComponent::draw() {
  Component::draw();
  if (_titleBar) {
    _titleBar->set_color(_color);
    _titleBar->setSize(_width, titleBarH);
    _titleBar->drawNow();
    if (_titleBar->slicedRect) _titleBar->slicedRect->makeSquare();
  }
  // Half the bar's height, cut to a whole number, less 8: a bar 25 high would put the label at y =
  // 4.
  if (_titleLabel) _titleLabel->move(titleBarMargin, std::trunc(titleBarH / 2.0) - 8);
  _panel->set_color(_color);
  _panel->set_y(titleBarH);
  _panel->setSize(_width, std::max(0.0, _height - titleBarH));  // a window shorter than its title bar has no body to show
  _panel->drawNow();
}

void WindowComponent::onMouseGoDown(MouseEvent&) {
  if (_draggable) {
    startDrag(false);
    if (auto stage = findStage()) {
      // The release is awaited on the stage because the pointer may have left the bar by then.
      // Remembering the stage lets onMouseGoUp take the listener off the same one, even if the
      // window has moved elsewhere.
      dragStage_ = stage;
      stage->addEventListener(MouseEvent::MOUSE_UP, Listener::method(this, &WindowComponent::onMouseGoUp));
    }
    // Re-adding brings the window in front of its siblings.
    if (auto parent = get_parent())
      parent->addChild(std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this()));
  }
  dispatchEvent(std::make_shared<Event>(SELECT));
}

void WindowComponent::onMouseGoUp(MouseEvent&) {
  stopDrag();
  // The reference is weak: if the stage is gone, there is no listener left to remove.
  if (auto stage = dragStage_.lock())
    stage->removeEventListener(MouseEvent::MOUSE_UP, Listener::method(this, &WindowComponent::onMouseGoUp));
  dragStage_.reset();
}

void WindowComponent::onMouseGoOver(MouseEvent&) {
  if (_titleBar && _titleBar->slicedRect) _titleBar->slicedRect->set_slices(Style::buttonSlices);
}

void WindowComponent::onMouseGoOut(MouseEvent&) {
  if (_titleBar && _titleBar->slicedRect) _titleBar->slicedRect->set_slices(Style::medSlices);
}

void WindowComponent::onClose(Event&) { dispatchEvent(std::make_shared<Event>(CLOSE)); }

void WindowComponent::onMinimize(Event&) { set_minimized(!_minimized); }

const std::string& WindowComponent::set_title(const std::string& value) {
  _title = value;
  if (_titleLabel) _titleLabel->set_text(value);
  return *_title;
}

std::int32_t WindowComponent::set_color(std::int32_t value) {
  _color = value;
  // Nothing is recoloured here; the next draw hands the colour to the bar and the panel.
  invalidate();
  return value;
}

bool WindowComponent::set_minimized(bool value) {
  _minimized = value;
  if (value) {
    if (bodyShown()) Component::removeChild(_panel);
  } else if (!bodyShown()) {
    Component::addChildAt(_panel, get_numChildren());
  }
  // Sent after the panel has moved, so a listener that reads get_height gets the new value. It
  // goes out even when the state did not change.
  dispatchEvent(std::make_shared<Event>(RESIZE));
  return value;
}

bool WindowComponent::set_hasCloseButton(bool value) {
  if (!_titleBar) return value;
  _hasCloseButton = value;
  if (value) {
    if (_closeButton) _titleBar->content->addChild(_closeButton);
  } else if (_closeButton && _closeButton->get_parent() == _titleBar->content) {
    // Reached only when the button sits in the bar's content, so removeChild is not asked for a
    // child it does not have.
    _titleBar->content->removeChild(_closeButton);
  }
  invalidate();
  return value;
}

// Climbs from the target through its parents, and the first match decides: the stage gives false,
// while the overlay, a window or a wheel menu gives true. A target that is no display object gives
// false.
bool takenAboveLevel(const platform::events::Event& event) {
  std::shared_ptr<const platform::display::DisplayObject> at =
      std::dynamic_pointer_cast<const platform::display::DisplayObject>(event.get_target());
  if (!at) return false;
  for (; at; at = at->get_parent()) {
    const auto* object = at.get();
    if (dynamic_cast<const platform::display::Stage*>(object)) return false;
    if (object == RunState::overlay.get() || dynamic_cast<const WindowComponent*>(object) ||
        dynamic_cast<const WheelMenu*>(object))
      return true;
  }
  // The chain ended without a stage, so the target is detached, as when an earlier listener
  // removed it during the same event. That counts as taken.
  return true;
}

}  // namespace com::corvix::components
