#pragma once
// The Velocity block: sets the linear velocity of its entity's body ("x", "y", or along the way the entity
// faces) and passes each signal on through the output of the same index.
#include <cstdint>

#include "logic/Node.hpp"

namespace logic::properties {

class Physics : public Node {
 public:
  Physics(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  // A class that neither moves nor collides has no body to set.
  void validate() override;
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
};

}  // namespace logic::properties
