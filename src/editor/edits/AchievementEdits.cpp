#include "editor/edits/AchievementEdits.hpp"

#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "server/PostData.hpp"

namespace edits {

using platform::Dynamic;

std::shared_ptr<Request> achievementRequest(std::int32_t gameId, ReplyHandler onSuccess, ReplyHandler onFailure) {
  return Request::create("achievement", gameId, {nullptr, "Unable to save achievement"}, std::move(onSuccess),
                         std::move(onFailure));
}

void createAchievement(Request& request, const std::string& name, const std::string& info, std::int32_t gameId) {
  request.send("create", Dynamic::record({{"name", name}, {"info", info}, {"game_id", gameId}}));
}

void updateAchievement(Request& request, const std::string& name, const std::string& info, std::int32_t id) {
  request.send("update", Dynamic::record({{"name", name}, {"info", info}, {"id", id}}));
}

std::optional<std::int32_t> createdAchievementId(const Dynamic& reply) {
  const Dynamic id = reply.isObject() ? reply.field("id") : Dynamic();
  // A whole number as JSON gives it, integer or not, within the ids an int holds.
  if (id.isNumber() && platform::system::num::fitsInt(id.asFloat()) && id.asFloat() >= 1)
    return platform::system::num::toInt(id.asFloat());
  TRACE("ERROR - the new achievement's reply gives no id of 1 or more: " +
        (id.isNull() ? std::string("none") : id.toText().substr(0, 64)));
  return std::nullopt;
}

std::shared_ptr<Request> achievementIconRequest(ReplyHandler onSuccess, ReplyHandler onFailure) {
  return Request::create("asset_image", 0, {nullptr, "Unable to save achievement icon"}, std::move(onSuccess),
                         std::move(onFailure));
}

void uploadAchievementIcon(Request& request, std::int32_t achievementId, platform::system::Bytes png) {
  request.send("update_achievement", Dynamic::record({{"aid", achievementId}}),
               server::PostData::fromBytes(std::move(png)));
}

}  // namespace edits
