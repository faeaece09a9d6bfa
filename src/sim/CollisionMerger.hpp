#pragma once
// Joins the static solid rectangle colliders of stored entities into shared bodies once the level has loaded.
#include <cstdint>
#include <map>
#include <memory>
#include <set>

namespace core {
class Entity;
}
namespace platform::physics {
class Body;
class Space;
}  // namespace platform::physics

namespace sim {

class CollisionMerger {
 public:
  // Ids that keep bodies of their own (collision and proximity blocks single them out).
  static std::set<std::int32_t> blacklistedEntityIds;

  bool has(const std::shared_ptr<core::Entity>& entity) const;
  void remove(const std::shared_ptr<core::Entity>& entity);
  // (Re)builds the joined body: one static body in the space with a box for each live entity, all marked
  // merged. Cleaned or dead entities are dropped.
  void buildColliders(const std::shared_ptr<platform::physics::Space>& space);

  // The entities to merge and whether each is merged yet; by identity, so an entity that dies leaves no
  // key another one could take.
  std::map<std::weak_ptr<core::Entity>, bool, std::owner_less<std::weak_ptr<core::Entity>>> entities;
  std::shared_ptr<platform::physics::Body> body;  // the joined body, once built
};

}  // namespace sim
