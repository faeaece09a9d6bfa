#include "logic/gameflow/Achievement.hpp"

#include "app/RunState.hpp"
#include "game/World.hpp"
#include "model/User.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"

namespace logic::gameflow {

bool Achievement::disconnected = false;
std::vector<platform::Dynamic> Achievement::achievements;

namespace {
const platform::system::ResetRegistration resetOfAchievement{
    "logic::gameflow::Achievement", [] {
      Achievement::disconnected = false;
      Achievement::achievements.clear();
    }};
}  // namespace

Achievement::Achievement(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record, NodeSetup{.name = "Achievement"}) {}

std::string Achievement::achievementIconPath(std::int32_t id) {
  const auto world = game::World::get_instance();
  std::string url = model::User::assetPath(world->authorId, world->id) + "a" + std::to_string(id) + ".png";
  if (!RunState::bundled)
    url += "?v=" + platform::system::num::numberToString(platform::system::Clock::stamp());
  return url;
}

}  // namespace logic::gameflow
