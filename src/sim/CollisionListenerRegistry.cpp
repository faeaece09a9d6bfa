#include "sim/CollisionListenerRegistry.hpp"

#include "platform/system/Resets.hpp"

namespace sim {

namespace {
std::shared_ptr<CollisionListenerRegistry>& listenerRegistrySlot() {
  static std::shared_ptr<CollisionListenerRegistry> instance = std::make_shared<CollisionListenerRegistry>();
  return instance;
}
const platform::system::ResetRegistration resetOfListenerRegistry{"sim::CollisionListenerRegistry",
                                                                  &CollisionListenerRegistry::reset};
}  // namespace

const std::shared_ptr<CollisionListenerRegistry>& CollisionListenerRegistry::get_instance() { return listenerRegistrySlot(); }

void CollisionListenerRegistry::reset() { listenerRegistrySlot() = std::make_shared<CollisionListenerRegistry>(); }

void CollisionListenerRegistry::registerEntityId(std::int32_t entityId,
                                                 const std::shared_ptr<platform::physics::CbType>& type) {
  if (type) pending_[entityId] = type;
}

bool CollisionListenerRegistry::hasPendingRegistration(std::int32_t entityId) const {
  return pending_.contains(entityId);
}

std::shared_ptr<platform::physics::CbType> CollisionListenerRegistry::collisionTypeForEntityId(
    std::int32_t entityId) const {
  auto it = pending_.find(entityId);
  return it == pending_.end() ? nullptr : it->second;
}

}  // namespace sim
