#pragma once
// The Proximity block: on "check" it asks the level's physics space for the bodies in a circle or a square
// around the entity, keeps those of the target class (or the one target entity) and reports the first, the
// nearest or every match on "x" then "y"; "miss" when none. "dist" sets the reach per entity.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "logic/EntityStates.hpp"
#include "logic/Node.hpp"

namespace platform::physics {
class Body;
}

namespace logic::components {

class Prox2 : public Node {
 public:
  static constexpr std::int32_t CIRCLE_PROXIMITY = 0;
  static constexpr std::int32_t BOX_PROXIMITY = 1;

  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.components.Prox2"), which also enters it in the reset registry.
  Prox2(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  std::int32_t get_targetClassId() const { return _targetClassId; }
  std::int32_t set_targetClassId(std::int32_t id);
  std::int32_t get_targetEntityId() const { return _targetEntityId; }
  // An id above 0 also keeps that entity out of the merged static colliders, so a query finds its body.
  std::int32_t set_targetEntityId(std::int32_t id);
  // The settings panel's commit: clears the entity target without touching the status or the merger's list.
  void resetTargetEntityId() { _targetEntityId = 0; }
  // The target class's name as the status, the empty text when the game does not know the class.
  void updateStatus();

  // One query for `entity` at reach `dist`: the matches go into entries 0 … n − 1 of `results`; returns n.
  std::int32_t checkProx(const EntityPtr& entity, std::vector<std::weak_ptr<core::Entity>>& results,
                         std::int32_t dist);
  // A target with a body, or a merged static one without.
  bool validateTarget(const EntityPtr& target) const;

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  bool get_active() const override { return true; }
  // Also hides the editing grid's proximity outline.
  void cleanup(const platform::Dynamic& nodeList = {}, const platform::Dynamic& linkList = {}) override;
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;
  void onDespawn(const EntityPtr& entity) override { resetEntity(entity); }
  const NodePropertyTable& properties() const override;

  std::int32_t threshold = 32;
  bool nearestOnly = false;
  bool firstObject = true;
  bool allObjects = false;
  std::int32_t shape = CIRCLE_PROXIMITY;
  bool contains = false;
  // The last query's matches (the first n valid), shared by the class's entities; held weakly.
  std::vector<std::weak_ptr<core::Entity>> targetObjects;
  std::vector<std::shared_ptr<platform::physics::Body>> bodyList;
  // Reach set through "dist", per entity.
  EntityStates<std::int32_t> thresholds;

 private:
  // Reports the x and y of one match; false when it could not be reported.
  bool report(const EntityPtr& entity, const EntityPtr& target);

  std::int32_t _targetEntityId = 0;
  std::int32_t _targetClassId = 0;
  // One copy of the matches per nested check: a check fired from this block's own outputs queries again and
  // overwrites targetObjects while an outer report still walks its matches.
  std::deque<std::vector<std::shared_ptr<core::Entity>>> reports_;
  std::size_t reportDepth_ = 0;
};

}  // namespace logic::components
