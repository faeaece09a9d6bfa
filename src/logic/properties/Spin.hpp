#pragma once
// The Spin block: sets how fast its entity's body turns, in turns per second, and passes the signal on.
#include <cstdint>

#include "logic/Node.hpp"

namespace logic::properties {

class Spin : public Node {
 public:
  Spin(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  // A class that neither moves nor collides has no body to turn.
  void validate() override;
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
};

}  // namespace logic::properties
