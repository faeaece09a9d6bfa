#include "logic/gameflow/Leaderboard.hpp"

namespace logic::gameflow {

bool Leaderboard::disconnected = false;

}  // namespace logic::gameflow
