#include "logic/gameflow/Achievement.hpp"

#include "platform/system/Resets.hpp"

namespace logic::gameflow {

bool Achievement::disconnected = false;

namespace {
const platform::system::ResetRegistration resetOfAchievement{
    "logic::gameflow::Achievement", [] { Achievement::disconnected = false; }};
}  // namespace

Achievement::Achievement(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record, NodeSetup{.name = "Achievement"}) {}

}  // namespace logic::gameflow
