#pragma once
// The In View trigger: fires "in" when its entity comes into the visible part of the level (widened by
// `buffer` pixels on every side) and "out" when it leaves; edges only, not every frame.
#include <cstdint>

#include "logic/EntityStates.hpp"
#include "logic/Node.hpp"

namespace logic::triggers {

class InView : public Node {
 public:
  // Set once any In View block exists; only then does the level work out its view bounds each frame.
  static bool viewInUse;

  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.triggers.InView"), which also enters it in the reset registry.
  InView(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  // Compares the entity's visibility with the last one reported for it and fires on a change.
  void trigger(const EntityPtr& entity, double now) override;
  // A number of 0 fires "out"; anything else, none included, fires "in".
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;
  void onDespawn(const EntityPtr& entity) override;
  const NodePropertyTable& properties() const override;

  std::int32_t buffer = 0;
  // The visibility last reported per entity; an entity without an entry counts as out of view.
  EntityStates<bool> entities;
};

}  // namespace logic::triggers
