/*
 * Keeps a callback type for each registered entity id, together with a separate set of ids still
 * waiting for it. Registering fills both maps; clearing a pending id leaves its type in place, so
 * later lookups still find it.
 */
#include "sim/CollisionListenerRegistry.hpp"

#include "platform/physics/CbType.hpp"
#include "platform/system/Resets.hpp"

namespace sim {

namespace {
std::shared_ptr<CollisionListenerRegistry>& listenerRegistrySlot() {
  // The pointer is allocated once and never destroyed, so it stays usable while other statics are
  // torn down at exit.
  static auto& instance = *new std::shared_ptr<CollisionListenerRegistry>(std::make_shared<CollisionListenerRegistry>());
  return instance;
}
const platform::system::ResetRegistration resetOfListenerRegistry{"sim::CollisionListenerRegistry",
                                                                  &CollisionListenerRegistry::reset};
}  // namespace

const std::shared_ptr<CollisionListenerRegistry>& CollisionListenerRegistry::get_instance() { return listenerRegistrySlot(); }

// Swaps the object inside the slot: references from get_instance see the new registry, while
// copied pointers keep the old one.
void CollisionListenerRegistry::reset() { listenerRegistrySlot() = std::make_shared<CollisionListenerRegistry>(); }

bool CollisionListenerRegistry::isRegistered(std::int32_t entityId) const {
  auto it = entityCollisionTypes_.find(entityId);
  return it != entityCollisionTypes_.end() && it->second;
}

std::shared_ptr<platform::physics::CbType> CollisionListenerRegistry::collisionTypeForEntityId(
    std::int32_t entityId) const {
  auto it = entityCollisionTypes_.find(entityId);
  return it == entityCollisionTypes_.end() ? nullptr : it->second;
}

bool CollisionListenerRegistry::hasPendingRegistration(std::int32_t entityId) const {
  return pendingRegistrations_.contains(entityId);
}

bool CollisionListenerRegistry::clearPendingRegistration(std::int32_t entityId) {
  return pendingRegistrations_.erase(entityId) > 0;
}

std::shared_ptr<platform::physics::CbType> CollisionListenerRegistry::registerEntityId(std::int32_t entityId) {
  auto type = std::make_shared<platform::physics::CbType>();
  entityCollisionTypes_[entityId] = type;
  // Registering an id again makes it pending again, since a body may still carry the replaced
  // type.
  pendingRegistrations_[entityId] = true;
  return type;
}

}  // namespace sim
