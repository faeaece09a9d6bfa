#include "util/NetworkRegistry.hpp"

#include "core/Entity.hpp"
#include "logic/triggers/MouseClick.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "util/NetMouseInfo.hpp"

namespace util {

namespace {
std::shared_ptr<NetworkRegistry>& networkRegistrySlot() {
  static std::shared_ptr<NetworkRegistry> instance;
  return instance;
}
const platform::system::ResetRegistration resetOfNetworkRegistry{"util::NetworkRegistry", &NetworkRegistry::reset};
}  // namespace

const std::shared_ptr<NetworkRegistry>& NetworkRegistry::get_instance() {
  auto& slot = networkRegistrySlot();
  if (!slot) slot = std::make_shared<NetworkRegistry>();
  return slot;
}

// The next use makes a fresh one.
void NetworkRegistry::reset() { networkRegistrySlot().reset(); }

void NetworkRegistry::registerEntity(const std::shared_ptr<core::Entity>& entity) {
  if (!entity) return;
  entities[entity->get_id()] = entity;
}

void NetworkRegistry::unregisterEntity(const std::shared_ptr<core::Entity>& entity) {
  if (!entity) return;
  auto it = entities.find(entity->get_id());
  if (it != entities.end() && it->second.lock() == entity) entities.erase(it);
  clearSharing(entity);
}

bool NetworkRegistry::isRegistered(std::int32_t entityId) const { return entities.count(entityId) != 0; }

std::shared_ptr<core::Entity> NetworkRegistry::entityById(std::int32_t entityId) const {
  auto it = entities.find(entityId);
  return it == entities.end() ? nullptr : it->second.lock();
}

void NetworkRegistry::setShared(const std::shared_ptr<core::Entity>& entity) {
  clearSharing(entity);
  sharedEntities.push_back(entity);
}

void NetworkRegistry::setPawn(const std::shared_ptr<core::Entity>& entity) {
  clearSharing(entity);
  pawnEntities.push_back(entity);
}

void NetworkRegistry::clearSharing(const std::shared_ptr<core::Entity>& entity) {
  for (auto* list : {&sharedEntities, &pawnEntities})
    for (auto it = list->begin(); it != list->end(); ++it)
      if (it->lock() == entity) {
        list->erase(it);
        break;
      }
}

void NetworkRegistry::registerNode(const std::string&, logic::Node*) {}
void NetworkRegistry::forgetNode(const std::string&, const logic::Node*) {}
void NetworkRegistry::sortIds() {}
std::int32_t NetworkRegistry::idForNode(const std::string&) const { return -1; }
std::optional<std::int32_t> NetworkRegistry::getNodeValue(const std::string&, std::int32_t) { return std::nullopt; }
void NetworkRegistry::updateNodeValue(std::int32_t, const std::string&, std::int32_t) {}
void NetworkRegistry::sendNodeValue(std::int32_t, const std::string&, std::int32_t, bool,
                                    const std::optional<std::string>&) {}
void NetworkRegistry::syncAllNodes(const std::optional<std::string>&) {}
void NetworkRegistry::syncMyNodes() {}
void NetworkRegistry::handleSharedValueUpdate(const server::PeerMsgSharedVal&, std::optional<std::int32_t>) {}
void NetworkRegistry::deactivateNodes() {}
void NetworkRegistry::dumpEntities() const {}
void NetworkRegistry::dumpTables() const {}

void NetworkRegistry::setNetMouseOut(std::int32_t x, std::int32_t y) {
  netMouseOut = math::Vector2D(x, y);
  netMouseOutDirty = true;
}

void NetworkRegistry::setNetMouseIn(const std::string& peer, std::int32_t x, std::int32_t y, std::int32_t sx,
                                    std::int32_t sy) {
  auto& info = netMouseIn[peer];
  if (!info) {
    info = std::make_shared<NetMouseInfo>(x, y, sx, sy);
    return;
  }
  info->targetX = x;
  info->targetY = y;
  info->sx = sx;
  info->sy = sy;
  info->dirty = true;
}

std::shared_ptr<NetMouseInfo> NetworkRegistry::getNetMouseIn(const std::string& peer) {
  auto it = netMouseIn.find(peer);
  if (it == netMouseIn.end() || !it->second) return nullptr;
  auto& info = *it->second;
  info.x += (info.targetX - info.x) * 0.5;
  info.y += (info.targetY - info.y) * 0.5;
  const double dx = info.targetX - info.x;
  const double dy = info.targetY - info.y;
  if (dx > -1 && dx < 1 && dy > -1 && dy < 1) info.dirty = false;
  return it->second;
}

bool NetworkRegistry::isPeerNetMouseInDirty(const std::string& peer) const {
  auto it = netMouseIn.find(peer);
  return it != netMouseIn.end() && it->second && it->second->dirty;
}

bool NetworkRegistry::isNetMouseInDirty() const {
  for (const auto& [peer, info] : netMouseIn)
    if (info && info->dirty) return true;
  return false;
}

void NetworkRegistry::setNetClickIn(const std::string& peer, std::int32_t event, bool global, std::int32_t entityId) {
  namespace num = platform::system::num;
  TRACE("process incoming mouse click from " + peer + " event:" + num::intToString(event) +
        " global:" + (global ? "true" : "false") + " id:" + num::intToString(entityId));
  // The count is of records waiting: a replaced one was counted already, and counting it again would leave
  // the click blocks looking for a record that is not there.
  const bool replaced = !netMouseClicks.insert_or_assign(peer, NetClick{entityId, global, event}).second;
  auto& pending = logic::triggers::MouseClick::netClickEvents;
  if (!replaced) pending = num::add(pending, 1);
  TRACE("NCE:" + num::intToString(pending));
}

}  // namespace util
