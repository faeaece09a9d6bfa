#pragma once
// Global values: each has a tag, and entities of classes that use the tag register with it.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace core {
class Entity;
}

namespace logic::logic {

class Global {
 public:
  // The globals by tag.
  static std::map<std::string, std::shared_ptr<Global>> globals;
  static void reset();

  // A global under the tag (replacing any earlier one).
  static std::shared_ptr<Global> create(const std::string& tag);
  static void registerEntity(const std::string& tag, const std::shared_ptr<core::Entity>& entity);
  static void unregisterEntity(const std::string& tag, const std::shared_ptr<core::Entity>& entity);

  std::string tag;
  // Held weakly: a registration must not keep a cleaned entity alive.
  std::vector<std::weak_ptr<core::Entity>> entities;
};

}  // namespace logic::logic
