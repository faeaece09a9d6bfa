/*
 * Passes events to the host page by naming a script function and its arguments, once the bridge is
 * known to be available.
 */
#include "util/Metrics.hpp"

#include "model/User.hpp"
#include "platform/app/PageBridge.hpp"
#include "platform/system/Trace.hpp"

namespace util {

using platform::app::PageBridge;

void Metrics::trackEvent(const std::string& category, const std::string& action) {
  if (!PageBridge::available()) return;
  PageBridge::call("trackEvent", "gameClient", category, action);
}

void Metrics::logEvent(const std::string& event) {
  if (!PageBridge::available()) return;
  TRACE("Mixpanel Event:" + event + " for user:" + std::to_string(model::User::id));
  // The user id is read at the time of the call, so set it before logging events that should carry
  // it.
  PageBridge::call("zembrix.logEvent", model::User::id, event);
}

}  // namespace util
