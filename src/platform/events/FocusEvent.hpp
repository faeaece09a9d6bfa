/*
 * Adds to the base event what tells one focus change from another: the object on the other side,
 * the Shift state and a key code. The sender fills these in at construction or through the
 * setters.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/events/Event.hpp"

namespace platform::display {
// A forward declaration is enough, since the class is only held through shared_ptr here.
class InteractiveObject;
}

namespace platform::events {

// Keyboard focus moving between objects; relatedObject is the other side of the change.
class FocusEvent : public Event {
 public:
  static constexpr const char* FOCUS_IN = "focusIn";
  static constexpr const char* FOCUS_OUT = "focusOut";
  static constexpr const char* KEY_FOCUS_CHANGE = "keyFocusChange";
  static constexpr const char* MOUSE_FOCUS_CHANGE = "mouseFocusChange";

  explicit FocusEvent(std::string type, bool bubbles = true, bool cancelable = false,
                      std::shared_ptr<display::InteractiveObject> relatedObject = nullptr, bool shiftKey = false,
                      std::uint32_t keyCode = 0);
  // Passes the concrete type, so a caller that holds only an Event reference still reaches the
  // FocusEvent version.
  std::shared_ptr<Event> clone() const override { return cloneEvent(*this); }

  const std::shared_ptr<display::InteractiveObject>& get_relatedObject() const { return relatedObject_; }
  void set_relatedObject(const std::shared_ptr<display::InteractiveObject>& o) { relatedObject_ = o; }
  bool get_shiftKey() const { return shiftKey_; }
  void set_shiftKey(bool v) { shiftKey_ = v; }
  std::uint32_t get_keyCode() const { return keyCode_; }
  void set_keyCode(std::uint32_t v) { keyCode_ = v; }

 private:
  // A strong reference: the other object stays alive at least as long as this event holds it. Null
  // by default.
  std::shared_ptr<display::InteractiveObject> relatedObject_;
  bool shiftKey_;
  std::uint32_t keyCode_;
};

}  // namespace platform::events
