#pragma once
// The achievement window's requests: the achievement itself on the "achievement" controller (the game's id as
// the client's), and its icon as PNG bytes on "asset_image" as "update_achievement".
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "editor/edits/Request.hpp"
#include "platform/system/Bytes.hpp"

namespace edits {

// The request of an achievement's save: a failure shows the connection alert.
std::shared_ptr<Request> achievementRequest(std::int32_t gameId, ReplyHandler onSuccess, ReplyHandler onFailure);
// "create": name, info, game_id.
void createAchievement(Request& request, const std::string& name, const std::string& info, std::int32_t gameId);
// "update": name, info, id.
void updateAchievement(Request& request, const std::string& name, const std::string& info, std::int32_t id);
// The id a "create" reply gives the new achievement: a whole number of 1 or more; none otherwise (traced).
std::optional<std::int32_t> createdAchievementId(const platform::Dynamic& reply);

// The request of an achievement's icon: a failure shows the connection alert.
std::shared_ptr<Request> achievementIconRequest(ReplyHandler onSuccess, ReplyHandler onFailure);
// "update_achievement" with aid, the picture as PNG bytes.
void uploadAchievementIcon(Request& request, std::int32_t achievementId, platform::system::Bytes png);

}  // namespace edits
