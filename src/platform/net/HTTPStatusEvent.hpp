#pragma once
#include <string>

#include "platform/events/Event.hpp"

namespace platform::net {

// The HTTP status of a finished transfer ("httpStatus"), sent before "complete" or "ioError" when a
// reply came (not for a refused request or a connection that failed).
class HTTPStatusEvent : public events::Event {
 public:
  static constexpr const char* HTTP_STATUS = "httpStatus";

  explicit HTTPStatusEvent(std::string type, bool bubbles = false, bool cancelable = false, int status = 0);
  std::shared_ptr<events::Event> clone() const override { return events::cloneEvent(*this); }

  int get_status() const { return status_; }
  // Where the reply came from after redirects (may carry a query: redact before tracing).
  const std::string& get_responseURL() const { return responseURL_; }
  void set_responseURL(std::string url) { responseURL_ = std::move(url); }
  bool get_redirected() const { return redirected_; }
  void set_redirected(bool v) { redirected_ = v; }

  std::string toString() const;

 private:
  int status_;
  std::string responseURL_;
  bool redirected_ = false;
};

}  // namespace platform::net
