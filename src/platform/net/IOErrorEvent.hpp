#pragma once
#include "platform/net/ErrorEvent.hpp"

namespace platform::net {

// A failed transfer or load ("ioError").
class IOErrorEvent : public ErrorEvent {
 public:
  static constexpr const char* IO_ERROR = "ioError";
  using ErrorEvent::ErrorEvent;
  std::shared_ptr<events::Event> clone() const override { return events::cloneEvent(*this); }
  std::string toString() const { return describe("IOErrorEvent"); }
};

}  // namespace platform::net
