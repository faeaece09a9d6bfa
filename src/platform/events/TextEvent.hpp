#pragma once
#include <string>

#include "platform/events/Event.hpp"

namespace platform::events {

// Text typed into the focused object ("textInput", bubbling and cancelable: a listener that calls
// preventDefault keeps the text out) or a link activated in a text field ("link").
class TextEvent : public Event {
 public:
  static constexpr const char* LINK = "link";
  static constexpr const char* TEXT_INPUT = "textInput";

  explicit TextEvent(std::string type, bool bubbles = false, bool cancelable = false, std::string text = "");
  std::shared_ptr<Event> clone() const override { return cloneEvent(*this); }

  const std::string& get_text() const { return text_; }
  void set_text(const std::string& t) { text_ = t; }

 private:
  std::string text_;
};

}  // namespace platform::events
