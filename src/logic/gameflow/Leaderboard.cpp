#include "logic/gameflow/Leaderboard.hpp"

#include "platform/system/Resets.hpp"

namespace logic::gameflow {

bool Leaderboard::disconnected = false;

namespace {
const platform::system::ResetRegistration resetOfLeaderboard{
    "logic::gameflow::Leaderboard", [] { Leaderboard::disconnected = false; }};
}  // namespace

Leaderboard::Leaderboard(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record, NodeSetup{.name = "Leaderboard"}) {}

}  // namespace logic::gameflow
