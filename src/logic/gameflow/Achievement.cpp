#include "logic/gameflow/Achievement.hpp"

namespace logic::gameflow {

bool Achievement::disconnected = false;

}  // namespace logic::gameflow
