/*
 * Holds one pointer event's position in two coordinate spaces, along with the related object,
 * modifier keys, button state and delta. The two positions are stored separately and nothing here
 * converts between them, so whoever changes one must update the other. Construction sets the local
 * pair only, and the stage pair follows through its setters before the event is dispatched.
 */
#pragma once
#include <memory>
#include <string>

#include "platform/events/Event.hpp"

namespace platform::display {
// Only shared_ptr uses this type here, so the full class is not needed in the header.
class InteractiveObject;
}

namespace platform::events {

// A pointer event. stageX/stageY are stage pixels; localX/localY are in the target's space (they
// stay so while the event bubbles).
class MouseEvent : public Event {
 public:
  // These constants are plain text that converts to EventType implicitly, so the exact spelling is
  // what ties a sender to its listeners.
  static constexpr const char* CLICK = "click";
  static constexpr const char* DOUBLE_CLICK = "doubleClick";
  static constexpr const char* MIDDLE_CLICK = "middleClick";
  static constexpr const char* MIDDLE_MOUSE_DOWN = "middleMouseDown";
  static constexpr const char* MIDDLE_MOUSE_UP = "middleMouseUp";
  static constexpr const char* MOUSE_DOWN = "mouseDown";
  static constexpr const char* MOUSE_MOVE = "mouseMove";
  static constexpr const char* MOUSE_OUT = "mouseOut";
  static constexpr const char* MOUSE_OVER = "mouseOver";
  static constexpr const char* MOUSE_UP = "mouseUp";
  static constexpr const char* MOUSE_WHEEL = "mouseWheel";
  static constexpr const char* RELEASE_OUTSIDE = "releaseOutside";
  static constexpr const char* RIGHT_CLICK = "rightClick";
  static constexpr const char* RIGHT_MOUSE_DOWN = "rightMouseDown";
  static constexpr const char* RIGHT_MOUSE_UP = "rightMouseUp";
  static constexpr const char* ROLL_OUT = "rollOut";
  static constexpr const char* ROLL_OVER = "rollOver";

  // The four booleans after relatedObject are Ctrl, Alt, Shift and button, in that order; a swap
  // compiles without complaint. The setters below are declared in a different order.
  explicit MouseEvent(std::string type, bool bubbles = true, bool cancelable = false, double localX = 0,
                      double localY = 0, std::shared_ptr<display::InteractiveObject> relatedObject = nullptr,
                      bool ctrlKey = false, bool altKey = false, bool shiftKey = false, bool buttonDown = false,
                      int delta = 0);
  std::shared_ptr<Event> clone() const override { return cloneEvent(*this); }

  double get_localX() const { return localX_; }
  void set_localX(double v) { localX_ = v; }
  double get_localY() const { return localY_; }
  void set_localY(double v) { localY_ = v; }
  double get_stageX() const { return stageX_; }
  void set_stageX(double v) { stageX_ = v; }
  double get_stageY() const { return stageY_; }
  void set_stageY(double v) { stageY_ = v; }
  bool get_buttonDown() const { return buttonDown_; }
  void set_buttonDown(bool v) { buttonDown_ = v; }
  bool get_ctrlKey() const { return ctrlKey_; }
  void set_ctrlKey(bool v) { ctrlKey_ = v; }
  bool get_shiftKey() const { return shiftKey_; }
  void set_shiftKey(bool v) { shiftKey_ = v; }
  bool get_altKey() const { return altKey_; }
  void set_altKey(bool v) { altKey_ = v; }
  int get_delta() const { return delta_; }
  void set_delta(int v) { delta_ = v; }
  // Returns a reference into the event: copy the pointer to keep the object beyond the event's
  // life or past a later set_relatedObject.
  const std::shared_ptr<display::InteractiveObject>& get_relatedObject() const { return relatedObject_; }
  void set_relatedObject(const std::shared_ptr<display::InteractiveObject>& o) { relatedObject_ = o; }

 private:
  double localX_;
  double localY_;
  // Set apart from the constructor's values, hence the initialisers; without them an event whose
  // sender sets no stage position would hold indeterminate numbers.
  double stageX_ = 0;
  double stageY_ = 0;
  std::shared_ptr<display::InteractiveObject> relatedObject_;
  bool ctrlKey_;
  bool altKey_;
  bool shiftKey_;
  bool buttonDown_;
  int delta_;
};

}  // namespace platform::events
