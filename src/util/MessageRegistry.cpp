/*
 * Maintains two tables for message delivery: one finds an entity by message name and entity id,
 * the other lists entities by message name and class id. Registration fills both from the
 * mailboxes of the entity's class and its ancestors, and unregistration walks the same class data
 * again to find the entries to remove. Names or parents that change in between therefore leave old
 * entries behind. The entity's messagesRegistered flag pairs the two steps, and the tables' shared
 * pointers keep a registered entity alive.
 */
#include "util/MessageRegistry.hpp"

#include <algorithm>

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "platform/system/Trace.hpp"
#include "util/MailboxList.hpp"

namespace util {

void MessageRegistry::registerAllMailboxes(const EntityPtr& entity) {
  if (!entity || entity->messagesRegistered) return;
  const auto& cls = entity->entityClass;
  // Returns before the flag is set, so an entity that gets its class later can still be
  // registered.
  if (!cls) return;
  std::vector<std::string> names;
  std::vector<std::int32_t> ancestors;
  const std::int32_t classId = cls->get_id();
  // A name whose mailbox list has been emptied still counts, because the map keeps its key.
  for (const auto& [msg, boxes] : cls->mailboxes->boxMap) {
    (void)boxes;
    registerEntity(entity, msg);
    registerClass(entity, classId, msg);
    names.push_back(msg);
  }
  // From here names holds the ancestors' messages too, and each ancestor is entered for the whole
  // list. If class 7 listens for "a" and its parent 3 for "b", the entity is listed under 3 for
  // both names but under 7 for "a" alone.
  collectAncestors(entity, names, ancestors);
  for (std::int32_t ancestor : ancestors)
    for (const auto& msg : names) registerClass(entity, ancestor, msg);
  entity->messagesRegistered = true;
}

void MessageRegistry::unregisterAllMailboxes(const EntityPtr& entity) {
  if (!entity || !entity->messagesRegistered) return;
  const auto& cls = entity->entityClass;
  std::vector<std::string> names;
  std::vector<std::int32_t> ancestors;
  if (cls) {
    const std::int32_t classId = cls->get_id();
    for (const auto& [msg, boxes] : cls->mailboxes->boxMap) {
      (void)boxes;
      unregisterEntity(entity, msg);
      unregisterClass(entity, classId, msg);
      names.push_back(msg);
    }
    collectAncestors(entity, names, ancestors);
    for (std::int32_t ancestor : ancestors)
      for (const auto& msg : names) unregisterClass(entity, ancestor, msg);
  }
  // Clearing the flag lets registerAllMailboxes enter the entity again.
  entity->messagesRegistered = false;
}

// Appends to both vectors without clearing them. A name used by several classes in the chain
// appears several times, which registerClass and unregisterClass tolerate.
void MessageRegistry::collectAncestors(const EntityPtr& entity, std::vector<std::string>& names,
                                       std::vector<std::int32_t>& classIds) const {
  if (!entity || !entity->entityClass) return;
  // A chain that loops back on itself would never reach a root; stop at the first class seen twice.
  std::vector<const core::EntityClass*> seen{entity->entityClass.get()};
  for (auto cls = entity->entityClass->parent; cls; cls = cls->parent) {
    if (std::find(seen.begin(), seen.end(), cls.get()) != seen.end()) {
      TRACE("ERROR - entity class inherits from itself: " + std::to_string(cls->get_id()));
      break;
    }
    seen.push_back(cls.get());
    for (const auto& [msg, boxes] : cls->mailboxes->boxMap) {
      (void)boxes;
      names.push_back(msg);
    }
    classIds.push_back(cls->get_id());
  }
}

void MessageRegistry::registerEntity(const EntityPtr& entity, const std::string& msg) {
  // A second entity with the same id replaces the first under this name.
  messageEntities[msg][entity->get_id()] = entity;
}

void MessageRegistry::registerClass(const EntityPtr& entity, std::int32_t classId, const std::string& msg) {
  auto& list = messageClasses[msg][classId];
  // Names can repeat in the caller's list, and without this check the entity would be listed, and
  // found, more than once.
  if (std::find(list.begin(), list.end(), entity) == list.end()) list.push_back(entity);
}

void MessageRegistry::unregisterEntity(const EntityPtr& entity, const std::string& msg) {
  auto it = messageEntities.find(msg);
  if (it != messageEntities.end()) it->second.erase(entity->get_id());
}

void MessageRegistry::unregisterClass(const EntityPtr& entity, std::int32_t classId, const std::string& msg) {
  auto it = messageClasses.find(msg);
  if (it != messageClasses.end()) removeFromClassRegistry(it->second, classId, entity);
}

void MessageRegistry::removeFromClassRegistry(ClassMap& classMap, std::int32_t classId, const EntityPtr& entity) {
  auto it = classMap.find(classId);
  if (it == classMap.end()) return;
  auto found = std::find(it->second.begin(), it->second.end(), entity);
  // Keeps the order of the remaining entities; an emptied list stays in the map.
  if (found != it->second.end()) it->second.erase(found);
}

MessageRegistry::EntityPtr MessageRegistry::entityByIdForMsg(std::int32_t entityId, const std::string& msg) const {
  auto it = messageEntities.find(msg);
  if (it == messageEntities.end()) return nullptr;
  auto found = it->second.find(entityId);
  return found == it->second.end() ? nullptr : found->second;
}

std::int32_t MessageRegistry::entitiesByClassIdForMsg(std::int32_t classId, const std::string& msg,
                                                      std::vector<EntityPtr>& out) const {
  auto it = messageClasses.find(msg);
  if (it == messageClasses.end()) return 0;
  auto found = it->second.find(classId);
  if (found == it->second.end()) return 0;
  const auto& list = found->second;
  // Only grows, so a buffer can be reused between calls: with 5 slots and 2 matches the size stays
  // 5 and the result is 2. Callers must loop to the returned count, not to the size.
  if (out.size() < list.size()) out.resize(list.size());
  std::copy(list.begin(), list.end(), out.begin());
  return static_cast<std::int32_t>(list.size());
}

void MessageRegistry::cleanup() {
  // Entities still flagged as registered are skipped by registerAllMailboxes until
  // unregisterAllMailboxes has cleared their flag.
  messageEntities = {};
  messageClasses = {};
}

void MessageRegistry::dump() const {
  TRACE("*** ENTITIES ***");
  for (const auto& [msg, byId] : messageEntities) {
    TRACE("    MESSAGE: '" + msg + "'");
    for (const auto& [id, entity] : byId) TRACE("     => [" + std::to_string(id) + "] " + (entity ? entity->name : ""));
  }
  TRACE("***  CLASSES ***");
  for (const auto& [msg, byClass] : messageClasses) {
    TRACE("    MESSAGE:'" + msg + "'");
    for (const auto& [classId, list] : byClass) {
      std::string line = "        [" + std::to_string(classId) + "]";
      for (const auto& entity : list)
        if (entity) line += " <" + std::to_string(entity->get_id()) + " " + entity->name + ">";
      TRACE(line);
    }
  }
}

}  // namespace util
