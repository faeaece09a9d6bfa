#pragma once
// The entity-class window's writes on the web API's "entity_class" controller: the class being created or
// edited with its first or placed object, the flags of what changed, the save ("new" once for a class not yet
// stored, "update" after), the replies and the delete of the class with its objects on the current level.
// An edit outlives its window until its last reply is in: a "new" answered after the window closed still puts
// the class in the library and saves its first object.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/dynamic/Dynamic.hpp"

namespace core {
class Entity;
class EntityClass;
}  // namespace core
namespace server {
class RESTClientEvent;
}

namespace edits {

// Longest class name taken from the name field (bytes); a longer one, or one with control characters, is
// refused and the class keeps its name.
inline constexpr std::size_t kMaxClassName = 255;

// The save's parameters, read from the class after the edits, in the order the server's table gives them.
platform::Dynamic classParams(const core::EntityClass& cls, std::int32_t gameId);

// Why a name from the field cannot be the class's; empty when it can.
std::string refuseClassName(const std::string& name);

class ClassEdit : public std::enable_shared_from_this<ClassEdit> {
 public:
  enum class Saved { sent, nothing, refused };

  ClassEdit(std::shared_ptr<core::EntityClass> entityClass, std::shared_ptr<core::Entity> entity, bool isNew);
  ClassEdit(const ClassEdit&) = delete;
  ClassEdit& operator=(const ClassEdit&) = delete;

  // Writes what changed: a new class's first object goes into the level once, the class is sent ("new" once,
  // then "update"), the object and the behaviour graph follow. `name`: the name field's text. `refused`
  // without the right to save (nothing is written).
  Saved save(const std::string& name);
  // Takes the class's objects off the editing layer of the current level and the class out of the library,
  // then "destroy". False, traced, without the right to save: nothing is removed.
  bool deleteAll();

  // A "new" is on its way: saves meanwhile wait for its id.
  bool creating() const { return creating_; }
  // Class saves sent and not yet answered.
  std::int32_t inFlight() const { return inFlight_; }

  const std::shared_ptr<core::EntityClass> entityClass;
  const std::shared_ptr<core::Entity> entity;
  bool isNew;
  bool entityClassDirty = false;
  bool entityDirty = false;
  bool physicsDirty = false;

 private:
  void sendClass(const std::string& name);
  void saved(server::RESTClientEvent& reply);
  void failed(server::RESTClientEvent& reply);

  bool inserted_ = false;  // the first object is in the level
  bool creating_ = false;
  std::optional<std::string> pendingName_;  // the name field's text of a save that waited for the id
  std::int32_t inFlight_ = 0;
};

}  // namespace edits
