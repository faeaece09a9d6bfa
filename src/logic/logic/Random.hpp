#pragma once
// The Random block: "new" sends a random whole number between the bounds, both included. The bounds are the
// block's min and max, or an entity's own once a "min" or "max" signal set them for it.
#include <cstdint>

#include "logic/EntityStates.hpp"
#include "logic/Node.hpp"

namespace logic::logic {

struct RandomBounds {
  std::int32_t min = 0;
  std::int32_t max = 0;
};

class Random : public Node {
 public:
  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.logic.Random"), which also enters it in the reset registry.
  Random(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  // The nearest whole number to lo + (hi - lo) * r, halves up, r from the system's one random source: each
  // bound comes out half as often as a value between them. Reversed bounds draw between the two.
  static std::int32_t generate(std::int32_t lo, std::int32_t hi);

  // Index 1 sets the entity's lower bound, 2 its upper bound; any other index draws.
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void syncState() override;
  void onDespawn(const EntityPtr& entity) override;
  // Every entity draws from the block's bounds again, whether or not it may be reset.
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;
  const NodePropertyTable& properties() const override;

  // The entity's own bounds; null when it has none.
  const RandomBounds* boundsOf(const EntityPtr& entity) const;

  std::int32_t min = 0;
  std::int32_t max = 10;
  EntityStates<RandomBounds> states;

 private:
  void showBounds(std::int32_t lo, std::int32_t hi);
};

}  // namespace logic::logic
