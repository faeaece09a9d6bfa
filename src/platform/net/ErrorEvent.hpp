/*
 * An event that adds a number to a text event, for listeners that tell failures apart by code.
 */
#pragma once
#include <string>

#include "platform/events/TextEvent.hpp"

namespace platform::net {

// A failure with a text and a number; the text never holds a secret.
class ErrorEvent : public events::TextEvent {
 public:
  static constexpr const char* ERROR = "error";

  explicit ErrorEvent(std::string type, bool bubbles = false, bool cancelable = false, std::string text = "",
                      int id = 0)
      : TextEvent(std::move(type), bubbles, cancelable, std::move(text)), errorID_(id) {}
  std::shared_ptr<events::Event> clone() const override { return events::cloneEvent(*this); }

  int get_errorID() const { return errorID_; }
  std::string toString() const { return describe("ErrorEvent"); }

 protected:
  // Takes the class name so that a derived event can print the same layout under its own name, for
  // instance [ErrorEvent type="error" text="lost" errorID=5].
  std::string describe(const char* className) const {
    return "[" + std::string(className) + " type=\"" + get_type() + "\" text=\"" + get_text() +
           "\" errorID=" + std::to_string(errorID_) + "]";
  }

 private:
  int errorID_;
};

}  // namespace platform::net
