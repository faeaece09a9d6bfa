#pragma once
// The Size block: scales its entity relative to the scale it was placed with, as a percentage, on both axes
// ("%") or one ("x", "y"); the tile and the body follow at the entity's next pre-render.
#include <cstdint>

#include "logic/Node.hpp"

namespace logic::properties {

class Scale : public Node {
 public:
  Scale(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
};

}  // namespace logic::properties
