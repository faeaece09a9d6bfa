#pragma once
// The leaderboard panel's request on the "leaderboard" controller (the game's id as the client's): deleting every
// score of the game's leaderboard. Success and failure end alike; a failure is traced only.
#include <cstdint>
#include <memory>

#include "editor/edits/Request.hpp"

namespace edits {

// The request of a reset; `onReply` hears its end, whether the scores went or not.
std::shared_ptr<Request> leaderboardResetRequest(std::int32_t gameId, ReplyHandler onReply);
// "reset": a POST of reset_confirm=true and game_id.
void resetLeaderboard(Request& request, std::int32_t gameId);

}  // namespace edits
