#pragma once
// The first version of the Ease block, kept for saved graphs that name it: it counts time in logic frames,
// starts an entity's ease once that entity has been given both a start and an end value, knows only the "in"
// variants of seven curves, and signals the end with the number 1 on "done".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logic/EntityStates.hpp"
#include "logic/Node.hpp"
#include "logic/logic/EaseState.hpp"
#include "logic/logic/Easing.hpp"

namespace logic::logic {

class Ease : public Node {
 public:
  static constexpr std::int32_t UNSET = -999;  // a value not given yet
  static const std::vector<std::string> easingTypes;

  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.logic.Ease"), which also enters it in the reset registry. It is
  // active from the start and stays so.
  Ease(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void trigger(const EntityPtr& entity, double now) override;
  // 0 "from", 1 "to"; -1 the frame step.
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  // Starts the entity's ease once both values are given and differ; never stops one.
  void checkActive(const EntityPtr& entity);
  void onDespawn(const EntityPtr& entity) override;
  void resetEntity(const EntityPtr& entity) override;
  void reset(bool flag) override;
  const NodePropertyTable& properties() const override;

  // The entity's state; null when it has none.
  const EaseState* stateOf(const EntityPtr& entity) const;

  std::int32_t duration = 100;  // frames
  // Shared so that a step keeps its state while its signals reach blocks that reset this one.
  EntityStates<std::shared_ptr<EaseState>> states;
  double result = 0;  // the last value computed, for any entity
  std::string easing = "Quadratic";
  easing::Function easeLinear = easing::linear;
  easing::Function easeQuad = easing::quadIn;
  easing::Function easeCube = easing::cubicIn;
  easing::Function easeElastic = easing::elasticIn;
  easing::Function easeBounce = easing::bounceIn;
  easing::Function easeExponent = easing::expoIn;
  easing::Function easeSine = easing::sineIn;

 private:
  // The curve named by `easing`; null for a name this version does not know.
  easing::Function curve() const;
};

}  // namespace logic::logic
