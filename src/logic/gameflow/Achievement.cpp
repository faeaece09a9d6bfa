#include "logic/gameflow/Achievement.hpp"

#include "platform/system/Resets.hpp"

namespace logic::gameflow {

bool Achievement::disconnected = false;

namespace {
const platform::system::ResetRegistration resetOfAchievement{
    "logic::gameflow::Achievement", [] { Achievement::disconnected = false; }};
}  // namespace

}  // namespace logic::gameflow
