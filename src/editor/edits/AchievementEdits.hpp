#pragma once
// The achievement window's requests: the achievement itself on the "achievement" controller (the game's id as
// the client's), and its icon as PNG bytes on "asset_image" as "update_achievement". The achievement panel's:
// the game's achievements ("for_game") and an achievement's delete; their failures are traced only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// A game lists at most this many achievements; a longer list is cut, with a trace.
inline constexpr std::size_t kMaxAchievements = 1000;

// The request of the game's achievement list.
std::shared_ptr<Request> achievementListRequest(std::int32_t gameId, ReplyHandler onSuccess, ReplyHandler onFailure);
// "for_game" with game_id.
void fetchAchievements(Request& request, std::int32_t gameId);
// The records {label, info, icon, id} of a "for_game" reply, in its order: a list of objects, each with a name
// of text or number, a whole id of 1 or more, and maybe an info (text or number) and a Bool (or 0/1) icon. An item that is
// none is left out, a list longer than kMaxAchievements cut, each with a trace; none for a reply that is no
// list (traced).
std::optional<std::vector<platform::Dynamic>> gameAchievements(const platform::Dynamic& reply);

// The request of the delete of the achievement `id` (the client's id).
std::shared_ptr<Request> achievementDeleteRequest(std::int32_t id, ReplyHandler onSuccess, ReplyHandler onFailure);
// "delete", with nothing else.
void deleteAchievement(Request& request);

// The request of an achievement's icon: a failure shows the connection alert.
std::shared_ptr<Request> achievementIconRequest(ReplyHandler onSuccess, ReplyHandler onFailure);
// "update_achievement" with aid, the picture as PNG bytes.
void uploadAchievementIcon(Request& request, std::int32_t achievementId, platform::system::Bytes png);

}  // namespace edits
