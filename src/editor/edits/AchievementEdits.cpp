/*
 * Builds and sends the editor's achievement requests and checks the replies that carry data. Each
 * operation has two steps: one function creates a Request with its handlers, and another sends the
 * action on it, so the caller holds the request before any reply can come. createdAchievementId()
 * and gameAchievements() turn raw replies into checked values, returning nullopt where a reply
 * can't be used.
 */
#include "editor/edits/AchievementEdits.hpp"

#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "server/PostData.hpp"
#include "server/RESTClient.hpp"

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
  // A reply that is no object leaves the id null, which fails the number test below. An id of 7.0
  // gives 7, while 0 or the text "7" gives none.
  const Dynamic id = reply.isObject() ? reply.field("id") : Dynamic();
  // A whole number as JSON gives it, integer or not, within the ids an int holds.
  if (id.isNumber() && platform::system::num::fitsInt(id.asFloat()) && id.asFloat() >= 1)
    return platform::system::num::toInt(id.asFloat());
  // The value is cut to 64 characters to keep an unexpected reply from flooding the trace.
  TRACE("ERROR - the new achievement's reply gives no id of 1 or more: " +
        (id.isNull() ? std::string("none") : id.toText().substr(0, 64)));
  return std::nullopt;
}

std::shared_ptr<Request> achievementListRequest(std::int32_t gameId, ReplyHandler onSuccess, ReplyHandler onFailure) {
  auto request = Request::create("achievement", gameId, {}, std::move(onSuccess), std::move(onFailure));
  request->client().verbose = true;
  // The editor lists what the server has now, never a packaged answer or an earlier failure of the same ask.
  request->client().alwaysOnline = true;
  return request;
}

void fetchAchievements(Request& request, std::int32_t gameId) {
  request.send("for_game", Dynamic::record({{"game_id", gameId}}));
}

namespace {
// A name or description as text: a text, or a number in its shortest form; none for any other value.
std::optional<std::string> achievementText(const Dynamic& value) {
  if (value.isText() || value.isNumber()) return value.toText();
  return std::nullopt;
}
}  // namespace

// An empty list gives an empty vector, which callers can tell apart from the nullopt of a reply
// that is no list.
std::optional<std::vector<Dynamic>> gameAchievements(const Dynamic& reply) {
  if (!reply.isList()) {
    TRACE("ERROR - the game's achievements are no list: " + (reply.isNull() ? std::string("none") : reply.toText().substr(0, 64)));
    return std::nullopt;
  }
  std::vector<Dynamic> records;
  const std::size_t count = reply.length();
  if (count > kMaxAchievements)
    TRACE("ERROR - the game lists " + std::to_string(count) + " achievements; the first " +
          std::to_string(kMaxAchievements) + " are kept");
  std::size_t skipped = 0;
  // The limit counts records kept, not items read. If 2 of 1002 items are unusable, the loop goes
  // to the end and still returns 1000.
  for (std::size_t i = 0; i < count && records.size() < kMaxAchievements; ++i) {
    const Dynamic item = reply.at(i);
    const Dynamic id = item.isObject() ? item.field("id") : Dynamic();
    const auto name = item.isObject() ? achievementText(item.field("name")) : std::nullopt;
    const Dynamic infoValue = item.isObject() ? item.field("info") : Dynamic();
    // A missing or null info becomes an empty text, but an info of another kind, such as a Bool,
    // drops the whole item. A name has no such default.
    const auto info = infoValue.isNull() ? std::optional<std::string>("") : achievementText(infoValue);
    const Dynamic icon = item.isObject() ? item.field("icon") : Dynamic();
    // A missing icon is accepted and ends up false in the record. The numbers 0 and 1 stand for
    // false and true, and a 2 drops the item.
    const bool iconOk = icon.isNull() || icon.isBool() || (icon.isNumber() && (icon.asFloat() == 0 || icon.asFloat() == 1));
    if (!name || !info || !iconOk || !id.isNumber() || !platform::system::num::fitsInt(id.asFloat()) || id.asFloat() < 1) {
      ++skipped;
      continue;
    }
    // The record is rebuilt rather than passed on: name becomes label, and the icon and id get one
    // fixed type whatever form the reply used.
    records.push_back(Dynamic::record({{"label", *name},
                                       {"info", *info},
                                       {"icon", icon.isBool() ? icon.asBool() : icon.isNumber() && icon.asFloat() == 1},
                                       {"id", platform::system::num::toInt(id.asFloat())}}));
  }
  // Unusable items are counted and traced once, not one by one.
  if (skipped > 0)
    TRACE("ERROR - " + std::to_string(skipped) +
          " of the game's achievements are left out: each needs a name, a whole id of 1 or more, an info of text and a Bool icon, if any");
  return records;
}

std::shared_ptr<Request> achievementDeleteRequest(std::int32_t id, ReplyHandler onSuccess, ReplyHandler onFailure) {
  // The achievement's own id takes the place the game's id has in the other requests, which is why
  // deleteAchievement() needs no fields.
  auto request = Request::create("achievement", id, {}, std::move(onSuccess), std::move(onFailure));
  request->client().verbose = true;
  // A delete tried again after a failure is sent again.
  request->client().alwaysOnline = true;
  return request;
}

void deleteAchievement(Request& request) { request.send("delete"); }

std::shared_ptr<Request> achievementIconRequest(ReplyHandler onSuccess, ReplyHandler onFailure) {
  // The client's id is 0 here; the achievement is named by the aid field when the picture is sent.
  return Request::create("asset_image", 0, {nullptr, "Unable to save achievement icon"}, std::move(onSuccess),
                         std::move(onFailure));
}

void uploadAchievementIcon(Request& request, std::int32_t achievementId, platform::system::Bytes png) {
  request.send("update_achievement", Dynamic::record({{"aid", achievementId}}),
               server::PostData::fromBytes(std::move(png)));
}

}  // namespace edits
