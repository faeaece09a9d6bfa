#pragma once
// The Enabled block: "true" puts its entity's body back into the level's physics space, "false" takes it out;
// the entity stays visible and keeps thinking.
#include <cstdint>

#include "logic/Node.hpp"

namespace logic::properties {

class Enabled : public Node {
 public:
  Enabled(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
};

}  // namespace logic::properties
