/*
 * Turns window input into events on display objects. Pointer calls store the position, find the
 * object under it, update the hover chain and then dispatch the mouse event; key and text calls go
 * to the focused object, or to the stage when there is none. Listeners may call back into the
 * stage during any dispatch, so state is stored before events are sent and mouse events are pooled
 * by nesting depth. Focus, hover, press and drag hold weak pointers and so don't keep removed
 * objects alive.
 */
#include "platform/display/Stage.hpp"

#include <algorithm>
#include <cmath>

#include "platform/display/Sprite.hpp"
#include "platform/events/FileDropEvent.hpp"
#include "platform/events/FocusEvent.hpp"
#include "platform/events/KeyboardEvent.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/events/TextEvent.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Trace.hpp"

namespace platform::display {

namespace {

// Longest gap between two clicks that still count as a double click, inclusive.
constexpr double kDoubleClickMs = 500;
constexpr std::uint32_t kShift = 16, kCtrl = 17, kAlt = 18;

// The event types one button uses for press, release and click.
struct ButtonNames {
  const char* down;
  const char* up;
  const char* click;
};

ButtonNames namesFor(MouseButton b) {
  switch (b) {
    case MouseButton::Middle:
      return {events::MouseEvent::MIDDLE_MOUSE_DOWN, events::MouseEvent::MIDDLE_MOUSE_UP,
              events::MouseEvent::MIDDLE_CLICK};
    case MouseButton::Right:
      return {events::MouseEvent::RIGHT_MOUSE_DOWN, events::MouseEvent::RIGHT_MOUSE_UP,
              events::MouseEvent::RIGHT_CLICK};
    case MouseButton::Left:
    default:
      return {events::MouseEvent::MOUSE_DOWN, events::MouseEvent::MOUSE_UP, events::MouseEvent::CLICK};
  }
}

// Index into buttonDown_ and pressed_. Left must stay 0, since dispatchMouse() reads
// buttonDown_[0] as the left button.
int buttonIndex(MouseButton b) {
  switch (b) {
    case MouseButton::Middle: return 1;
    case MouseButton::Right: return 2;
    case MouseButton::Left:
    default: return 0;
  }
}

template <class Vec, class T>
bool containsPtr(const Vec& v, const T& p) {
  return std::find(v.begin(), v.end(), p) != v.end();
}

}  // namespace

std::string displayStateName(StageDisplayState s) {
  switch (s) {
    case StageDisplayState::FullScreen: return "fullScreen";
    case StageDisplayState::FullScreenInteractive: return "fullScreenInteractive";
    case StageDisplayState::Normal:
    default: return "normal";
  }
}

// Unknown names fall back to Normal, so the result is a valid state for any string.
StageDisplayState displayStateFromName(const std::string& s) {
  if (s == "fullScreen") return StageDisplayState::FullScreen;
  if (s == "fullScreenInteractive") return StageDisplayState::FullScreenInteractive;
  return StageDisplayState::Normal;
}

std::string scaleModeName(StageScaleMode m) {
  switch (m) {
    case StageScaleMode::ExactFit: return "exactFit";
    case StageScaleMode::NoBorder: return "noBorder";
    case StageScaleMode::NoScale: return "noScale";
    case StageScaleMode::ShowAll:
    default: return "showAll";
  }
}

StageScaleMode scaleModeFromName(const std::string& s) {
  if (s == "exactFit") return StageScaleMode::ExactFit;
  if (s == "noBorder") return StageScaleMode::NoBorder;
  if (s == "noScale") return StageScaleMode::NoScale;
  return StageScaleMode::ShowAll;
}

std::shared_ptr<Stage> Stage::create(int width, int height) {
  auto stage = std::make_shared<Stage>(width, height);
  // Done after construction because the stage refers to itself through a shared_ptr, which doesn't
  // exist yet inside the constructor.
  stage->setStageReference(stage);
  return stage;
}

Stage::Stage(int width, int height) : width_(std::max(0, width)), height_(std::max(0, height)) {}

Stage::~Stage() = default;

// Null unless a shared_ptr owns the stage, as it does after create().
std::shared_ptr<Stage> Stage::self() { return std::static_pointer_cast<Stage>(weak_from_this().lock()); }

void Stage::set_frameRate(double fps) {
  // Zero, negative and non-finite rates leave the old rate in place; others are clamped, so 5000
  // becomes 1000.
  if (!std::isfinite(fps) || fps <= 0) return;
  frameRate_ = std::clamp(fps, 0.01, 1000.0);
}

void Stage::set_displayState(StageDisplayState s) {
  // With a handler, displayState_ stays as it is until onDisplayStateChanged() is called.
  if (displayStateHandler) {
    displayStateHandler(s);
  } else {
    onDisplayStateChanged(s);  // no window to ask (headless): the change simply happens
  }
}

void Stage::setContentsScaleFactor(double f) {
  if (std::isfinite(f) && f > 0) contentsScaleFactor_ = f;
}

// --- focus ---

std::shared_ptr<InteractiveObject> Stage::get_focus() const { return focus_.lock(); }

void Stage::set_focus(const std::shared_ptr<InteractiveObject>& object) {
  auto old = focus_.lock();
  if (old == object) return;
  // Stored before any event goes out, so a focusOut listener already sees the new focus and a
  // nested set_focus() compares against it.
  focus_ = object;
  if (old) old->dispatchEvent(std::make_shared<events::FocusEvent>(events::FocusEvent::FOCUS_OUT, true, false, object));
  // A focusOut listener may have moved the focus on; then that change has sent its own events.
  if (object && focus_.lock() == object)
    object->dispatchEvent(std::make_shared<events::FocusEvent>(events::FocusEvent::FOCUS_IN, true, false, old));
}

// --- pointer ---

std::shared_ptr<InteractiveObject> Stage::hitTarget(double x, double y) {
  std::shared_ptr<InteractiveObject> target;
  if (std::isfinite(x) && std::isfinite(y)) DisplayObjectContainer::hitTestPointer({x, y}, target);
  // Empty space and non-finite coordinates fall back to the stage itself, so callers get a target
  // as long as a shared_ptr owns the stage.
  if (!target) target = self();
  return target;
}

void Stage::dispatchMouse(const std::shared_ptr<InteractiveObject>& target, const std::string& type, bool bubbles,
                          int delta, const std::shared_ptr<InteractiveObject>& related) {
  if (!target) return;
  geom::Point local = target->globalToLocal({mouseX_, mouseY_});
  // One event object per nesting depth, reused between dispatches. A listener that triggers
  // another mouse event while slot 0 is in use gets slot 1, so the outer event isn't overwritten.
  if (mouseDepth_ == mouseEvents_.size()) mouseEvents_.push_back(std::make_shared<events::MouseEvent>(type));
  // Copies the pointer, not a reference to the slot: a nested dispatch may grow the vector and
  // move its elements.
  const auto e = mouseEvents_[mouseDepth_];
  // Holds the slot for the length of the call and frees it on every way out, an exception from a
  // listener included.
  struct Level {
    std::size_t& depth;
    explicit Level(std::size_t& d) : depth(d) { ++depth; }
    ~Level() { --depth; }
  } level(mouseDepth_);
  *e = events::MouseEvent(type, bubbles, false, local.x, local.y, related, ctrl_, alt_, shift_, buttonDown_[0], delta);
  e->set_stageX(mouseX_);
  e->set_stageY(mouseY_);
  target->dispatchEvent(e);
  // Until the next dispatch the event keeps neither its target nor the related object alive.
  *e = events::MouseEvent(type);
}

void Stage::updateHover(const std::shared_ptr<InteractiveObject>& target) {
  // The buffers are taken for the call (a listener below may move the pointer again) and given back.
  struct Lend {
    std::vector<std::shared_ptr<InteractiveObject>>& slot;
    std::vector<std::shared_ptr<InteractiveObject>> buffer;
    explicit Lend(std::vector<std::shared_ptr<InteractiveObject>>& s) : slot(s), buffer(std::move(s)) {
      buffer.clear();
    }
    ~Lend() {
      // Drops the strong references but keeps the capacity, so the stage holds no objects between
      // calls and later calls seldom allocate.
      buffer.clear();
      slot = std::move(buffer);
    }
  } lendOld(hoverOld_), lendNew(hoverNew_);
  auto& oldChain = lendOld.buffer;
  auto& newChain = lendNew.buffer;
  // The old chain is locked into strong pointers, so its objects outlive listeners that remove
  // them; those already gone are left out.
  for (const auto& w : hoverChain_)
    if (auto o = w.lock()) oldChain.push_back(std::move(o));
  if (target) {
    newChain.push_back(target);
    for (auto p = target->get_parent(); p; p = p->get_parent()) newChain.push_back(p);
  }
  // The front of the chain is the target itself, followed by its ancestors. It's null if that
  // object has since been destroyed.
  auto oldTarget = hoverChain_.empty() ? nullptr : hoverChain_.front().lock();
  // Saved before any event is sent, so a nested call compares against the new chain instead of
  // repeating these events.
  hoverChain_.assign(newChain.begin(), newChain.end());
  if (oldTarget == target) return;

  auto me = self();
  // Example: A holds B and C, and the pointer goes from B to C. B gets MOUSE_OUT and ROLL_OUT,
  // then C gets MOUSE_OVER and ROLL_OVER. A is in both chains and gets no roll event. The stage is
  // left out throughout.
  if (oldTarget && oldTarget != me) dispatchMouse(oldTarget, events::MouseEvent::MOUSE_OUT, true, 0, target);
  for (const auto& o : oldChain)
    if (o != me && !containsPtr(newChain, o)) dispatchMouse(o, events::MouseEvent::ROLL_OUT, false, 0, target);
  if (target && target != me) dispatchMouse(target, events::MouseEvent::MOUSE_OVER, true, 0, oldTarget);
  // Runs from the outermost ancestor inward, the reverse of the ROLL_OUT order.
  for (auto it = newChain.rbegin(); it != newChain.rend(); ++it)
    if (*it != me && !containsPtr(oldChain, *it))
      dispatchMouse(*it, events::MouseEvent::ROLL_OVER, false, 0, oldTarget);
}

void Stage::updateDrag() {
  auto sprite = drag_.sprite.lock();
  if (!sprite) return;
  geom::Point p{mouseX_, mouseY_};
  // Position and bounds are in the parent's space, so the pointer is converted to it on every
  // update; the parent may have moved meanwhile.
  if (auto parent = sprite->get_parent()) p = parent->globalToLocal(p);
  // Example: a sprite at x 100 caught at 130 has offset -30, so a pointer at 150 puts it at 120.
  double x = drag_.lockCenter ? p.x : p.x + drag_.offset.x;
  double y = drag_.lockCenter ? p.y : p.y + drag_.offset.y;
  if (drag_.bounds) {
    const auto& b = *drag_.bounds;
    // std::clamp needs its lower limit first. Sorting the edges lets a rectangle with left 50 and
    // right 30 work as the range 30 to 50.
    x = std::clamp(x, std::min(b.get_left(), b.get_right()), std::max(b.get_left(), b.get_right()));
    y = std::clamp(y, std::min(b.get_top(), b.get_bottom()), std::max(b.get_top(), b.get_bottom()));
  }
  if (sprite->get_x() != x) sprite->set_x(x);
  if (sprite->get_y() != y) sprite->set_y(y);
}

void Stage::startDrag(const std::shared_ptr<Sprite>& sprite, bool lockCenter,
                      const std::optional<geom::Rectangle>& bounds) {
  if (!sprite) return;
  // Clears the whole state, so nothing of an earlier drag carries over.
  drag_ = DragState{};
  drag_.sprite = sprite;
  drag_.lockCenter = lockCenter;
  drag_.bounds = bounds;
  geom::Point p{mouseX_, mouseY_};
  if (auto parent = sprite->get_parent()) p = parent->globalToLocal(p);
  drag_.offset = {sprite->get_x() - p.x, sprite->get_y() - p.y};
  // Applies lockCenter and the bounds at once instead of on the next move.
  updateDrag();
}

void Stage::stopDrag(const Sprite* sprite) {
  if (drag_.sprite.lock().get() == sprite) drag_ = DragState{};
}

void Stage::onMouseMove(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  mouseX_ = x;
  mouseY_ = y;
  mouseInside_ = true;
  // Comes before the hit test, so that the test sees the dragged sprite at its new place.
  updateDrag();
  auto target = hitTarget(x, y);
  updateHover(target);
  dispatchMouse(target, events::MouseEvent::MOUSE_MOVE, true);
}

void Stage::onMouseButton(double x, double y, MouseButton button, bool down) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  // Compared before the position is overwritten; a press without movement then leaves a dragged
  // sprite alone.
  bool moved = x != mouseX_ || y != mouseY_;
  mouseX_ = x;
  mouseY_ = y;
  mouseInside_ = true;
  if (moved) updateDrag();
  auto target = hitTarget(x, y);
  updateHover(target);
  int bi = buttonIndex(button);
  ButtonNames names = namesFor(button);
  if (down) {
    buttonDown_[bi] = true;
    // Recorded before focus and mouse events go out, so the release can be matched with this press
    // whatever the listeners do.
    pressed_[bi] = target;
    if (button == MouseButton::Left) {
      // The object pressed takes the focus when it wants it; a press outside the focused object
      // otherwise clears it.
      auto focus = get_focus();
      if (target->acceptsMouseFocus()) {
        set_focus(target);
      } else if (focus && !target->isSelfOrAncestor(focus.get())) {
        set_focus(nullptr);
      }
    }
    dispatchMouse(target, names.down, true);
    return;
  }
  // Cleared before the release is dispatched, so listeners already see the button as up.
  buttonDown_[bi] = false;
  // The strong pointer keeps the pressed object alive through the mouseUp listeners, for the
  // comparison and events below.
  auto pressed = pressed_[bi].lock();
  pressed_[bi].reset();
  // "mouseUp" finishes (bubbling up to the stage) before the click starts.
  dispatchMouse(target, names.up, true);
  // No press was recorded for this button, or the pressed object no longer exists.
  if (!pressed) return;
  // A click needs press and release on the same object. Otherwise the left button tells the
  // pressed object of the release, and the other buttons send nothing more.
  if (pressed != target) {
    if (button == MouseButton::Left) dispatchMouse(pressed, events::MouseEvent::RELEASE_OUTSIDE, false);
    return;
  }
  dispatchMouse(target, names.click, true);
  if (button != MouseButton::Left) return;
  double now = system::Clock::now();
  // DOUBLE_CLICK comes in addition to the second CLICK. Clicks at 1000 and 1400 are 400 apart and
  // count; at 1000 and 1600 the second starts a new pair.
  if (target->get_doubleClickEnabled() && lastClick_.lock() == target && now - lastClickTime_ <= kDoubleClickMs) {
    // Forgets the click, so a third quick one begins a new pair instead of making another double
    // click.
    lastClick_.reset();
    dispatchMouse(target, events::MouseEvent::DOUBLE_CLICK, true);
  } else {
    lastClick_ = target;
    lastClickTime_ = now;
  }
}

void Stage::onMouseWheel(double x, double y, int delta) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  mouseX_ = x;
  mouseY_ = y;
  mouseInside_ = true;
  auto target = hitTarget(x, y);
  updateHover(target);
  dispatchMouse(target, events::MouseEvent::MOUSE_WHEEL, true, delta);
}

void Stage::onMouseLeave() {
  mouseInside_ = false;
  // A null target sends out events to the whole old chain and leaves it empty. Clearing
  // mouseInside_ first keeps onEnterFrame() from bringing the hover back.
  updateHover(nullptr);
  dispatchEvent(std::make_shared<events::Event>(events::Event::MOUSE_LEAVE));
}

// --- keyboard and text ---

void Stage::onKey(bool down, std::uint32_t keyCode, std::uint32_t charCode, std::uint32_t keyLocation, bool ctrl,
                  bool shift, bool alt) {
  // The modifier's own key counts as held while it is down, whatever the caller's flags say.
  ctrl_ = keyCode == kCtrl ? down : ctrl;
  shift_ = keyCode == kShift ? down : shift;
  // All three flags are kept in members because dispatchMouse() puts them on later mouse events
  // too.
  alt_ = keyCode == kAlt ? down : alt;
  std::shared_ptr<InteractiveObject> target = get_focus();
  if (!target) target = self();
  target->dispatchEvent(std::make_shared<events::KeyboardEvent>(
      down ? events::KeyboardEvent::KEY_DOWN : events::KeyboardEvent::KEY_UP, true, false, charCode, keyCode,
      keyLocation, ctrl_, alt_, shift_));
}

void Stage::onTextInput(const std::string& utf8) {
  if (utf8.empty()) return;
  std::shared_ptr<InteractiveObject> target = get_focus();
  if (!target) target = self();
  target->dispatchEvent(std::make_shared<events::TextEvent>(events::TextEvent::TEXT_INPUT, true, true, utf8));
}

// --- window ---

void Stage::onResize(int width, int height) {
  // Negative sizes become 0. RESIZE is sent even when the size is unchanged.
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  dispatchEvent(std::make_shared<events::Event>(events::Event::RESIZE));
}

void Stage::onDisplayStateChanged(StageDisplayState state) {
  // Set first, so listeners of both events read the new state. Width and height aren't touched
  // here; onResize() sets them.
  displayState_ = state;
  dispatchEvent(std::make_shared<events::Event>(events::Event::FULLSCREEN));
  dispatchEvent(std::make_shared<events::Event>(events::Event::RESIZE));
}

void Stage::onFocusChanged(bool windowHasFocus) {
  broadcast(windowHasFocus ? events::Event::ACTIVATE : events::Event::DEACTIVATE);
}

void Stage::onFilesDropped(std::vector<std::string> paths) {
  if (paths.empty()) return;
  dispatchEvent(std::make_shared<events::FileDropEvent>(events::FileDropEvent::FILES_DROPPED, std::move(paths)));
}

void Stage::onEnterFrame() {
  // Objects may have moved under a still pointer; the hover follows them as it would a move.
  if (mouseInside_) updateHover(hitTarget(mouseX_, mouseY_));
  // Sent after the hover update, so frame listeners run with the hover already matching the
  // objects' current places.
  broadcast(events::Event::ENTER_FRAME);
}

void Stage::onExitFrame() { broadcast(events::Event::EXIT_FRAME); }

}  // namespace platform::display
