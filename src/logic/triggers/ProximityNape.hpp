#pragma once
// The physics Proximity trigger: in every logic frame it asks the level's physics space for the bodies that
// overlap (or lie wholly inside) a circle or a square around its entity, keeps those of a target entity or of a
// target class and its subclasses, and sends the chosen target's physics position on "x" then "y".
#include <cstdint>
#include <memory>
#include <vector>

#include "logic/EntityStates.hpp"
#include "logic/triggers/Proximity.hpp"

namespace math {
class Vector2D;
}
namespace platform::physics {
class Body;
}

namespace logic::triggers {

class ProximityNape : public ProximityBase {
 public:
  static constexpr std::int32_t CIRCLE_PROXIMITY = 0;
  static constexpr std::int32_t BOX_PROXIMITY = 1;

  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.triggers.ProximityNape"), which also enters it in the reset
  // registry.
  ProximityNape(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  // Also keeps the target entity out of the merged static colliders, so a query finds its own body.
  std::int32_t set_targetEntityId(std::int32_t value) override;
  void trigger(const EntityPtr& entity, double now) override;
  // Reports targetObject; the values passed in play no part.
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  // Fills `bodies` (cleared first) with the current level's bodies in a circle (CIRCLE_PROXIMITY) or a square
  // (BOX_PROXIMITY, exact shape tests) of radius or half-side `reach` around `origin`; false, traced, for an
  // unknown shape, a level without a space or a query the engine refuses.
  static bool queryBodies(std::int32_t shape, const math::Vector2D& origin, double reach, bool contains,
                          std::vector<std::shared_ptr<platform::physics::Body>>& bodies);
  // Whether `candidate` is the target entity (an id above 0) or of the target class (above 0) or a subclass.
  static bool isTarget(const core::Entity& candidate, std::int32_t entityId, std::int32_t classId);
  // targetObject is another entity that still has physics.
  bool validateTarget(const EntityPtr& entity) const;
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;
  void onDespawn(const EntityPtr& entity) override;
  const NodePropertyTable& properties() const override;

  std::int32_t shape = CIRCLE_PROXIMITY;
  bool contains = false;
  // Per entity, the logic frame it last reported a target.
  EntityStates<std::int32_t> triggered;
  // The last query's result, reused from frame to frame.
  std::vector<std::shared_ptr<platform::physics::Body>> bodyList;
};

}  // namespace logic::triggers
