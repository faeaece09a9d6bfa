#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace core {
class Entity;
}

namespace util {

// A level's table of which placed entities can receive which message names, by entity id and by class id
// (an entity is listed under each ancestor class too), so that a Message block finds its receivers.
class MessageRegistry {
 public:
  using EntityPtr = std::shared_ptr<core::Entity>;
  using ClassMap = std::map<std::int32_t, std::vector<EntityPtr>>;

  // Enters the entity for every message it can receive; nothing when it is registered already.
  void registerAllMailboxes(const EntityPtr& entity);
  // Undoes registerAllMailboxes, with the class's mailbox names as they are now.
  void unregisterAllMailboxes(const EntityPtr& entity);
  // The message names and ids of the entity's ancestor classes, nearest first.
  void collectAncestors(const EntityPtr& entity, std::vector<std::string>& names,
                        std::vector<std::int32_t>& classIds) const;

  void registerEntity(const EntityPtr& entity, const std::string& msg);
  void registerClass(const EntityPtr& entity, std::int32_t classId, const std::string& msg);
  void unregisterEntity(const EntityPtr& entity, const std::string& msg);
  void unregisterClass(const EntityPtr& entity, std::int32_t classId, const std::string& msg);
  static void removeFromClassRegistry(ClassMap& classMap, std::int32_t classId, const EntityPtr& entity);

  // The entity of that id registered under the name, or none.
  EntityPtr entityByIdForMsg(std::int32_t entityId, const std::string& msg) const;
  // Writes the class's entities for the name to out[0 … n-1] (growing it where short) and returns n; 0 and out
  // untouched when the name or class is unknown. Entries from n on keep what they held.
  std::int32_t entitiesByClassIdForMsg(std::int32_t classId, const std::string& msg,
                                       std::vector<EntityPtr>& out) const;

  // Empties both tables; the entities' registered flags stay as they are.
  void cleanup();
  void dump() const;

  std::map<std::string, std::map<std::int32_t, EntityPtr>> messageEntities;
  std::map<std::string, ClassMap> messageClasses;
};

}  // namespace util
