#pragma once
// Collision callback types waiting for the bodies of particular entities.
#include <cstdint>
#include <map>
#include <memory>

namespace platform::physics {
class CbType;
}

namespace sim {

class CollisionListenerRegistry {
 public:
  static const std::shared_ptr<CollisionListenerRegistry>& get_instance();
  static void reset();

  void registerEntityId(std::int32_t entityId, const std::shared_ptr<platform::physics::CbType>& type);
  bool hasPendingRegistration(std::int32_t entityId) const;
  // The callback type for the entity's body, or none.
  std::shared_ptr<platform::physics::CbType> collisionTypeForEntityId(std::int32_t entityId) const;

 private:
  std::map<std::int32_t, std::shared_ptr<platform::physics::CbType>> pending_;
};

}  // namespace sim
