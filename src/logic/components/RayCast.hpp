#pragma once
// The Ray Cast block: "cast" sends a ray from the entity in a fixed level direction and reports "hit" with the
// centre-to-centre distance to the first entity of the target class along it (remembered as the entity's
// `lastRaycast`), or "miss" with what arrived. "angle" and "length" change the ray per entity.
#include <cstdint>
#include <optional>

#include "base/math/Vector2D.hpp"
#include "logic/EntityStates.hpp"
#include "logic/Node.hpp"

namespace logic::components {

// One entity's ray; none stands for an absent number, which counts as 0.
struct RayCastState {
  std::optional<double> direction;
  std::optional<double> length;
};

class RayCast : public Node {
 public:
  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.components.RayCast"), which also enters it in the reset registry.
  RayCast(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  // Also hides the editor's ray indicator.
  void cleanup(const platform::Dynamic& nodeList = {}, const platform::Dynamic& linkList = {}) override;
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;
  void onDespawn(const EntityPtr& entity) override { resetEntity(entity); }
  const NodePropertyTable& properties() const override;

  std::int32_t targetClassId = 0;  // 0: any entity
  std::int32_t direction = 0;      // degrees, clockwise from +x
  std::int32_t length = 32;
  bool earlyOut = false;
  math::Vector2D rayStart;
  EntityStates<RayCastState> entities;

 private:
  void cast(const EntityPtr& entity, const RayCastState& state, const SignalNum& num, const SignalStr& str,
            const SignalList& list);
};

}  // namespace logic::components
