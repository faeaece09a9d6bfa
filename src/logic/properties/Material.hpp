#pragma once
// The Material block: writes friction, bounce or density into the material of every shape of its entity's
// body while the game runs, and passes each signal on through the output of the same index.
#include <cstdint>

#include "logic/Node.hpp"

namespace logic::properties {

class Material : public Node {
 public:
  Material(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
};

}  // namespace logic::properties
