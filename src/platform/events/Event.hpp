#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/events/EventType.hpp"

namespace platform::events {

class EventDispatcher;

enum class EventPhase : std::uint8_t { None = 0, CapturingPhase = 1, AtTarget = 2, BubblingPhase = 3 };

// A dispatched event. Subclasses override clone() so that re-dispatching keeps their fields.
class Event {
 public:
  static constexpr const char* ACTIVATE = "activate";
  static constexpr const char* ADDED = "added";
  static constexpr const char* ADDED_TO_STAGE = "addedToStage";
  static constexpr const char* CANCEL = "cancel";
  static constexpr const char* CHANGE = "change";
  static constexpr const char* CLOSE = "close";
  static constexpr const char* COMPLETE = "complete";
  static constexpr const char* DEACTIVATE = "deactivate";
  static constexpr const char* ENTER_FRAME = "enterFrame";
  static constexpr const char* EXIT_FRAME = "exitFrame";
  static constexpr const char* FULLSCREEN = "fullScreen";
  static constexpr const char* INIT = "init";
  static constexpr const char* MOUSE_LEAVE = "mouseLeave";
  static constexpr const char* OPEN = "open";
  static constexpr const char* REMOVED = "removed";
  static constexpr const char* REMOVED_FROM_STAGE = "removedFromStage";
  static constexpr const char* RENDER = "render";
  static constexpr const char* RESIZE = "resize";
  static constexpr const char* SCROLL = "scroll";
  static constexpr const char* SELECT = "select";
  static constexpr const char* SOUND_COMPLETE = "soundComplete";
  static constexpr const char* UNLOAD = "unload";

  explicit Event(EventType type, bool bubbles = false, bool cancelable = false);
  Event(const Event&) = default;
  Event& operator=(const Event&) = default;
  virtual ~Event() = default;

  // A fresh copy with the same type and fields, without target or phase.
  virtual std::shared_ptr<Event> clone() const;

  const std::string& get_type() const { return type_.name(); }
  const EventType& type() const { return type_; }
  bool get_bubbles() const { return bubbles_; }
  bool get_cancelable() const { return cancelable_; }
  EventPhase get_eventPhase() const { return phase_; }
  const std::shared_ptr<EventDispatcher>& get_target() const { return target_; }
  const std::shared_ptr<EventDispatcher>& get_currentTarget() const { return currentTarget_; }

  // Typed access to the target: null when it is not a T.
  template <class T>
  std::shared_ptr<T> targetAs() const { return std::dynamic_pointer_cast<T>(target_); }
  template <class T>
  std::shared_ptr<T> currentTargetAs() const { return std::dynamic_pointer_cast<T>(currentTarget_); }

  void stopPropagation() { stopped_ = true; }
  void stopImmediatePropagation() { stopped_ = stoppedImmediate_ = true; }
  void preventDefault() { if (cancelable_) defaultPrevented_ = true; }
  bool isDefaultPrevented() const { return defaultPrevented_; }
  bool isPropagationStopped() const { return stopped_; }
  bool isImmediatePropagationStopped() const { return stoppedImmediate_; }

 private:
  friend class EventDispatcher;
  // Back to a fresh event's state, for an event object that is dispatched again and again.
  void rearm();

  EventType type_;
  bool bubbles_;
  bool cancelable_;
  EventPhase phase_ = EventPhase::None;
  std::shared_ptr<EventDispatcher> target_;
  std::shared_ptr<EventDispatcher> currentTarget_;
  bool stopped_ = false;
  bool stoppedImmediate_ = false;
  bool defaultPrevented_ = false;
};

// The usual clone() for an event subclass E with a copy constructor.
template <class E>
std::shared_ptr<Event> cloneEvent(const E& e) {
  auto copy = std::make_shared<E>(e);
  static_cast<Event&>(*copy) = Event(e.type(), e.get_bubbles(), e.get_cancelable());
  return copy;
}

}  // namespace platform::events
