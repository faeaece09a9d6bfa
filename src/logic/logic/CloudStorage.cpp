#include "logic/logic/CloudStorage.hpp"

namespace logic::logic {

bool CloudStorage::disconnected = false;

}  // namespace logic::logic
