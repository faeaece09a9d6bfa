/*
 * Carries one key change to listeners: the two codes, the key's location and the state of three
 * modifier keys. The fields are independent, so a sender that changes keyCode through its setter
 * must also set charCode if the two are to agree.
 */
#pragma once
#include <cstdint>
#include <string>

#include "platform/events/Event.hpp"

namespace platform::events {

// A key press or release. keyCode is the browser-style key code, charCode the character typed (0
// for none), keyLocation 0 standard, 1 left, 2 right, 3 numeric pad.
class KeyboardEvent : public Event {
 public:
  static constexpr const char* KEY_DOWN = "keyDown";
  static constexpr const char* KEY_UP = "keyUp";

  // Three integers are followed by three booleans, so swapped arguments still compile: the order
  // is charCode, keyCode, keyLocation, then Ctrl, Alt, Shift. By default the event bubbles and
  // cannot be cancelled.
  explicit KeyboardEvent(std::string type, bool bubbles = true, bool cancelable = false, std::uint32_t charCode = 0,
                         std::uint32_t keyCode = 0, std::uint32_t keyLocation = 0, bool ctrlKey = false,
                         bool altKey = false, bool shiftKey = false);
  std::shared_ptr<Event> clone() const override { return cloneEvent(*this); }

  std::uint32_t get_charCode() const { return charCode_; }
  void set_charCode(std::uint32_t v) { charCode_ = v; }
  std::uint32_t get_keyCode() const { return keyCode_; }
  void set_keyCode(std::uint32_t v) { keyCode_ = v; }
  std::uint32_t get_keyLocation() const { return keyLocation_; }
  void set_keyLocation(std::uint32_t v) { keyLocation_ = v; }
  bool get_ctrlKey() const { return ctrlKey_; }
  void set_ctrlKey(bool v) { ctrlKey_ = v; }
  bool get_altKey() const { return altKey_; }
  void set_altKey(bool v) { altKey_ = v; }
  bool get_shiftKey() const { return shiftKey_; }
  void set_shiftKey(bool v) { shiftKey_ = v; }

 private:
  std::uint32_t charCode_;
  std::uint32_t keyCode_;
  std::uint32_t keyLocation_;
  bool ctrlKey_;
  bool altKey_;
  bool shiftKey_;
};

}  // namespace platform::events
