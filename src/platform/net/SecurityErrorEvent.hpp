#pragma once
#include "platform/net/ErrorEvent.hpp"

namespace platform::net {

// A transfer refused for security ("securityError"): a certificate that does not verify.
class SecurityErrorEvent : public ErrorEvent {
 public:
  static constexpr const char* SECURITY_ERROR = "securityError";
  using ErrorEvent::ErrorEvent;
  std::shared_ptr<events::Event> clone() const override { return events::cloneEvent(*this); }
  std::string toString() const { return describe("SecurityErrorEvent"); }
};

}  // namespace platform::net
