#pragma once
// The leaderboard block. Disconnected, it no longer posts to the web API: the controller disconnects it
// when someone other than the game's author opens the editor.
#include <cstdint>
#include <optional>

#include "logic/Node.hpp"

namespace logic::gameflow {

class Leaderboard : public ::logic::Node {
 public:
  Leaderboard(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  static bool disconnected;
  static void disconnect() { disconnected = true; }

  // The score kept for submission while nobody is signed in; the leaderboard window offers and posts it.
  static std::optional<std::int32_t> pendingScore;
};

}  // namespace logic::gameflow
