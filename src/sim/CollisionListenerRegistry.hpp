#pragma once
// One collision callback type per targeted entity id, shared by every trigger that targets it, and the ids whose
// bodies still have to carry it. Entries live as long as the process.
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

  bool isRegistered(std::int32_t entityId) const;
  // The callback type for the entity's body, or none.
  std::shared_ptr<platform::physics::CbType> collisionTypeForEntityId(std::int32_t entityId) const;
  bool hasPendingRegistration(std::int32_t entityId) const;
  // Whether an entry was removed.
  bool clearPendingRegistration(std::int32_t entityId);
  // A new type for the id, replacing any earlier one, and marks the id pending.
  std::shared_ptr<platform::physics::CbType> registerEntityId(std::int32_t entityId);

 private:
  std::map<std::int32_t, bool> pendingRegistrations_;
  std::map<std::int32_t, std::shared_ptr<platform::physics::CbType>> entityCollisionTypes_;
};

}  // namespace sim
