#pragma once
// The Destroyer block: takes the signalling entity out of the level (a particle back to its emitter, an
// attached entity off its holder, anything else despawned), then passes the signal on through "out".
#include "logic/Node.hpp"

namespace logic::components {

class Destroyer : public Node {
 public:
  // Also marks the owning class `disjoin`: its entities must keep bodies of their own to be removed singly.
  Destroyer(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
};

}  // namespace logic::components
