#pragma once
// The game's own settings and its level order on the web API: "game/update" of the settings window's fields,
// and "level/swap_ords" of two levels. Each sends its parameters as query parameters of the controller.
#include <cstdint>
#include <memory>
#include <string>

#include "editor/edits/Request.hpp"

namespace edits {

// What the settings window saves, as it sends it.
struct GameSettings {
  double gravityY = 0;  // the stepper's value, fraction and all
  std::int32_t privacy = 0;
  double width = 0;  // cells
  double height = 0;
  std::int32_t devTeamId = 0;
  double drag = 0;
  std::string name;
  std::int32_t maxPlayers = 1;
};

// The request of the game's settings: quiet, and a failure shows the connection alert.
std::shared_ptr<Request> gameSettingsRequest(std::int32_t gameId, ReplyHandler onSuccess, ReplyHandler onFailure);
// "update": gravityX (always 0), gravityY, privacy, width, height, dev_team_id, drag, name, gridSize (always 32),
// max_players.
void saveGameSettings(Request& request, const GameSettings& settings);

// The request of a reorder: a failure shows the connection alert.
std::shared_ptr<Request> levelSwapRequest(ReplyHandler onSuccess, ReplyHandler onFailure);
// "swap_ords": the two levels exchange their places in the game's order.
void swapLevelOrdinals(Request& request, std::int32_t id1, std::int32_t id2);

}  // namespace edits
