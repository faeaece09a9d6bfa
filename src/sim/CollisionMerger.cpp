#include "sim/CollisionMerger.hpp"

#include "core/Entity.hpp"
#include "platform/system/Resets.hpp"

namespace sim {

std::set<std::int32_t> CollisionMerger::blacklistedEntityIds;

namespace {
const platform::system::ResetRegistration resetOfBlacklist{"sim::CollisionMerger",
                                                           [] { CollisionMerger::blacklistedEntityIds.clear(); }};
}  // namespace

bool CollisionMerger::has(const std::shared_ptr<core::Entity>& entity) const {
  return entity && entities.contains(entity);
}

void CollisionMerger::remove(const std::shared_ptr<core::Entity>& entity) {
  if (entity) entities.erase(entity);
}

}  // namespace sim
