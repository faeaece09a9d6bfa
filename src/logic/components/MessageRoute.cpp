#include "logic/components/MessageRoute.hpp"

#include <array>

namespace logic::components {

namespace {
constexpr std::array<const char*, 8> messageRouteNames{
    "SendToSelected", "SendToLastContacted", "SendToSelf",        "SendToAttached",
    "SendReply",      "SendToLastSpawned",   "SendToAllSpawned", "SendToLastRaycast"};
}  // namespace

const char* messageRouteName(MessageRoute route) {
  const auto at = static_cast<std::size_t>(route);
  return at < messageRouteNames.size() ? messageRouteNames[at] : "unknown";
}

std::optional<MessageRoute> messageRouteByName(std::string_view name) {
  for (std::size_t i = 0; i < messageRouteNames.size(); ++i)
    if (name == messageRouteNames[i]) return static_cast<MessageRoute>(i);
  return std::nullopt;
}

}  // namespace logic::components
