#pragma once
// Joins the rectangle colliders of static solid entities into few boxes once the level has loaded: first along
// rows, then down columns; each box is one static body standing for the class of its top-left entity.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/geom/Rectangle.hpp"

namespace core {
class Entity;
}
namespace platform::physics {
class Body;
class Space;
}  // namespace platform::physics

namespace sim {

class ISim;

class CollisionMerger {
 public:
  // One merged box: the entity that stands for it, its body once built, and its rectangle in level pixels.
  struct Record {
    std::shared_ptr<core::Entity> entity;
    std::shared_ptr<platform::physics::Body> body;
    std::optional<platform::geom::Rectangle> rect;
  };
  using Row = std::vector<std::optional<Record>>;

  // Ids that keep bodies of their own (collision and proximity blocks single them out).
  static std::set<std::int32_t> blacklistedEntityIds;

  void canMerge(const std::shared_ptr<core::Entity>& entity);
  bool isMerged(const std::shared_ptr<core::Entity>& entity) const;
  bool has(const std::shared_ptr<core::Entity>& entity) const { return isMerged(entity); }
  void remove(const std::shared_ptr<core::Entity>& entity);

  // Builds the boxes into space once; blacklisted candidates are rebuilt through sim (the current level's
  // simulator when none is given) into bodies of their own.
  void buildColliders(const std::shared_ptr<platform::physics::Space>& space,
                      const std::shared_ptr<ISim>& sim = nullptr);
  void destroyColliders();
  // Build mode removes the boxes, play builds them.
  void reset(const std::shared_ptr<platform::physics::Space>& space, const std::shared_ptr<ISim>& sim = nullptr);
  void clear() { destroyColliders(); }
  bool built() const { return rectTuples.has_value(); }

  static void entityColliderRect(const core::Entity& entity, platform::geom::Rectangle& rect);
  void mergeRects(const std::shared_ptr<ISim>& sim = nullptr);
  static bool mergeCol(Record& record, Row* row);
  void addCollisions(const std::shared_ptr<platform::physics::Space>& space);

  // The candidates, by identity, so an entity that dies leaves no key another one could take.
  std::map<std::weak_ptr<core::Entity>, bool, std::owner_less<std::weak_ptr<core::Entity>>> entities;
  // The boxes of the last build; none while not built.
  std::optional<std::vector<Record>> rectTuples;
};

}  // namespace sim
