#pragma once
// How a Message block picks its recipients. Saved graphs store the route's name; the index is fixed.
#include <cstdint>
#include <optional>
#include <string_view>

namespace logic::components {

enum class MessageRoute : std::int32_t {
  SendToSelected = 0,
  SendToLastContacted = 1,
  SendToSelf = 2,
  SendToAttached = 3,
  SendReply = 4,
  SendToLastSpawned = 5,
  SendToAllSpawned = 6,
  SendToLastRaycast = 7,
};

const char* messageRouteName(MessageRoute route);
// The route of that exact name; none for any other text.
std::optional<MessageRoute> messageRouteByName(std::string_view name);

}  // namespace logic::components
