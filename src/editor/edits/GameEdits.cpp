#include "editor/edits/GameEdits.hpp"

#include "server/RESTClient.hpp"

namespace edits {

using platform::Dynamic;

namespace {
// The server's cell size for saved settings, whatever the game's own.
constexpr std::int32_t kSavedGridSize = 32;

// A write goes out each time it is made: neither a packaged answer nor an earlier failure of the same address
// stands in for it.
std::shared_ptr<Request> write(std::shared_ptr<Request> request) {
  request->client().alwaysOnline = true;
  return request;
}
}  // namespace

std::shared_ptr<Request> gameSettingsRequest(std::int32_t gameId, ReplyHandler onSuccess, ReplyHandler onFailure) {
  auto request = write(Request::create("game", gameId, {nullptr, "Unable to save settings update"},
                                       std::move(onSuccess), std::move(onFailure)));
  request->client().verbose = false;
  return request;
}

void saveGameSettings(Request& request, const GameSettings& s) {
  request.send("update", Dynamic::record({{"gravityX", 0},
                                          {"gravityY", s.gravityY},
                                          {"privacy", s.privacy},
                                          {"width", s.width},
                                          {"height", s.height},
                                          {"dev_team_id", s.devTeamId},
                                          {"drag", s.drag},
                                          {"name", s.name},
                                          {"gridSize", kSavedGridSize},
                                          {"max_players", s.maxPlayers}}));
}

std::shared_ptr<Request> levelSwapRequest(ReplyHandler onSuccess, ReplyHandler onFailure) {
  return write(Request::create("level", 0, {nullptr, "Unable to save level changes!"}, std::move(onSuccess),
                               std::move(onFailure)));
}

void swapLevelOrdinals(Request& request, std::int32_t id1, std::int32_t id2) {
  request.send("swap_ords", Dynamic::record({{"id1", id1}, {"id2", id2}}));
}

}  // namespace edits
