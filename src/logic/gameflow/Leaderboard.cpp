#include "logic/gameflow/Leaderboard.hpp"

#include "platform/system/Resets.hpp"

namespace logic::gameflow {

bool Leaderboard::disconnected = false;
std::optional<std::int32_t> Leaderboard::pendingScore;

namespace {
const platform::system::ResetRegistration resetOfLeaderboard{
    "logic::gameflow::Leaderboard", [] {
      Leaderboard::disconnected = false;
      Leaderboard::pendingScore.reset();
    }};
}  // namespace

Leaderboard::Leaderboard(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record, NodeSetup{.name = "Leaderboard"}) {}

}  // namespace logic::gameflow
