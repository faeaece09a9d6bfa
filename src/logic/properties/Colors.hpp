#pragma once
// The Colors block: sets the red, green, blue or alpha multiplier of its entity's tile from a percentage (not
// clamped) and passes each signal on through the output of the same index.
#include <cstdint>

#include "logic/Node.hpp"

namespace logic::properties {

class Colors : public Node {
 public:
  Colors(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
};

}  // namespace logic::properties
