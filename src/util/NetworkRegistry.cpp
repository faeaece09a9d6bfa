#include "util/NetworkRegistry.hpp"

#include "core/Entity.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace util {

namespace {
std::shared_ptr<NetworkRegistry>& networkRegistrySlot() {
  static std::shared_ptr<NetworkRegistry> instance = std::make_shared<NetworkRegistry>();
  return instance;
}
const platform::system::ResetRegistration resetOfNetworkRegistry{"util::NetworkRegistry", &NetworkRegistry::reset};
}  // namespace

const std::shared_ptr<NetworkRegistry>& NetworkRegistry::get_instance() { return networkRegistrySlot(); }

void NetworkRegistry::reset() { networkRegistrySlot() = std::make_shared<NetworkRegistry>(); }

void NetworkRegistry::registerEntity(const std::shared_ptr<core::Entity>& entity) {
  if (!entity) return;
  entities[entity->get_id()] = Entry{entity, POLICY_NONE};
}

void NetworkRegistry::unregisterEntity(const std::shared_ptr<core::Entity>& entity) {
  if (!entity) return;
  auto it = entities.find(entity->get_id());
  // Another entity may hold the id by now: only this one's entry goes.
  if (it != entities.end() && it->second.entity.lock() == entity) entities.erase(it);
}

namespace {
void markPolicy(std::map<std::int32_t, NetworkRegistry::Entry>& entities, const std::shared_ptr<core::Entity>& entity,
          std::int32_t policy) {
  if (!entity) return;
  auto it = entities.find(entity->get_id());
  if (it == entities.end() || it->second.entity.lock() != entity) {
    TRACE("ERROR - replication policy for an unregistered entity:" + entity->toString());
    return;
  }
  it->second.policy = policy;
}
}  // namespace

void NetworkRegistry::setShared(const std::shared_ptr<core::Entity>& entity) { markPolicy(entities, entity, POLICY_SHARED); }

void NetworkRegistry::setPawn(const std::shared_ptr<core::Entity>& entity) { markPolicy(entities, entity, POLICY_PAWN); }

}  // namespace util
