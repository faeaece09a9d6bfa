/*
 * Builds and sends the request that clears a game's leaderboard, with one handler for both
 * outcomes.
 */
#include "editor/edits/LeaderboardEdits.hpp"

#include <string>
#include <utility>

#include "platform/net/URLVariables.hpp"
#include "server/PostData.hpp"

namespace edits {

std::shared_ptr<Request> leaderboardResetRequest(std::int32_t gameId, ReplyHandler onReply) {
  // Copied before onReply is moved from, so both outcomes reach the same handler.
  auto onFailure = onReply;
  return Request::create("leaderboard", gameId, {"ERROR! Leaderboard reset failed.", nullptr}, std::move(onReply),
                         std::move(onFailure));
}

void resetLeaderboard(Request& request, std::int32_t gameId) {
  platform::net::URLVariables form;
  form.set("reset_confirm", "true");
  form.set("game_id", std::to_string(gameId));
  // The values travel in the posted form, so the query parameters stay empty.
  request.send("reset", platform::Dynamic(), server::PostData::fromUrlVars(std::move(form)));
}

}  // namespace edits
