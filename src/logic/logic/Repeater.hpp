#pragma once
// The Repeater block: a signal on "in" leaves on "out" as many times in a row as the entity's count (its own,
// from "count", or the block's `repeatCount`), all within the one call, then once on "done".
#include <cstdint>

#include "logic/EntityStates.hpp"
#include "logic/Node.hpp"

namespace logic::logic {

class Repeater : public Node {
 public:
  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.logic.Repeater"), which also enters it in the reset registry.
  Repeater(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void onDespawn(const EntityPtr& entity) override;
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;
  const NodePropertyTable& properties() const override;

  std::int32_t repeatCount = 0;
  EntityStates<std::int32_t> states;  // the entities' own counts
};

}  // namespace logic::logic
