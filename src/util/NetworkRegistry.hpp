#pragma once
// The replication registry: networked entities by id, with their replication policy.
#include <cstdint>
#include <map>
#include <memory>

namespace core {
class Entity;
}

namespace util {

class NetworkRegistry {
 public:
  static constexpr std::int32_t POLICY_NONE = 0;
  static constexpr std::int32_t POLICY_SHARED = 1;
  static constexpr std::int32_t POLICY_PAWN = 2;

  static const std::shared_ptr<NetworkRegistry>& get_instance();
  static void reset();

  void registerEntity(const std::shared_ptr<core::Entity>& entity);
  void unregisterEntity(const std::shared_ptr<core::Entity>& entity);
  // Mark a registered entity; an unregistered one is left alone.
  void setShared(const std::shared_ptr<core::Entity>& entity);
  void setPawn(const std::shared_ptr<core::Entity>& entity);

  struct Entry {
    std::weak_ptr<core::Entity> entity;
    std::int32_t policy = POLICY_NONE;
  };
  std::map<std::int32_t, Entry> entities;  // by entity id
};

}  // namespace util
