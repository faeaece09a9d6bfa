#pragma once
// Analytics events for the host web page's script, through the page bridge. A desktop build has no host
// page, so nothing is sent and nothing is traced.
#include <string>

namespace util {

class Metrics {
 public:
  // The page's trackEvent("gameClient", category, action).
  static void trackEvent(const std::string& category, const std::string& action);
  // The page's zembrix.logEvent(user id, event), after the trace "Mixpanel Event:...".
  static void logEvent(const std::string& event);

  Metrics() = delete;
};

}  // namespace util
