#pragma once
// The Toggle block: per entity, which of its two outputs is current. "in" leaves on the current output
// unchanged; "next" moves on to the other one, wrapping round with `loop` set and staying on the second
// without it.
#include <cstdint>

#include "logic/EntityStates.hpp"
#include "logic/Node.hpp"

namespace logic::logic {

class FlipFlop : public Node {
 public:
  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.logic.FlipFlop"), which also enters it in the reset registry.
  FlipFlop(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  // The icon flips with the current output on the editor's face; nothing to draw while only playing.
  void updateIcon(bool first) { (void)first; }
  void onDespawn(const EntityPtr& entity) override;
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;
  const NodePropertyTable& properties() const override;

  bool loop = true;
  std::int32_t initialState = 0;  // the output every entity starts at
  EntityStates<std::int32_t> states;
};

}  // namespace logic::logic
