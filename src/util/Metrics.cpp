#include "util/Metrics.hpp"

#include "model/User.hpp"
#include "platform/system/Trace.hpp"

namespace util {

void Metrics::trackEvent(const std::string& category, const std::string& action) {
  if (!pageBridgeAvailable()) return;
  // A build with a host page hands ("gameClient", category, action) to its "trackEvent" here.
  (void)category;
  (void)action;
}

void Metrics::logEvent(const std::string& event) {
  if (!pageBridgeAvailable()) return;
  TRACE("Mixpanel Event:" + event + " for user:" + std::to_string(model::User::id));
  // A build with a host page hands (user id, event) to its "zembrix.logEvent" here.
}

}  // namespace util
