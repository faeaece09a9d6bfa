/*
 * Translates message routes to their saved names and back through one shared table, so a name
 * written by one function is found by the other.
 */
#include "logic/components/MessageRoute.hpp"

#include <array>

#include "base/NameTable.hpp"

namespace logic::components {

namespace {
// A name's position must equal its enumerator's value: "SendReply" sits at position 4 because
// MessageRoute::SendReply is 4.
constexpr std::array<const char*, 8> messageRouteNames{
    "SendToSelected", "SendToLastContacted", "SendToSelf",        "SendToAttached",
    "SendReply",      "SendToLastSpawned",   "SendToAllSpawned", "SendToLastRaycast"};
}  // namespace

const char* messageRouteName(MessageRoute route) {
  return util::nameAt(messageRouteNames, static_cast<std::size_t>(route), "unknown");
}

std::optional<MessageRoute> messageRouteByName(std::string_view name) {
  const auto at = util::indexOfName(messageRouteNames, name);
  return at ? std::optional<MessageRoute>(static_cast<MessageRoute>(*at)) : std::nullopt;
}

}  // namespace logic::components
