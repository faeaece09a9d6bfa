#pragma once
// The Spin Motor block: each "force" signal gives the entity's body one angular impulse of the incoming number,
// passes the signal on through "force" and reports the body's spin in turns per second on "spin".
#include <cstdint>

#include "logic/Node.hpp"

namespace logic::components {

class SpinMotor : public Node {
 public:
  SpinMotor(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  // Shows the error message on a class whose bodies do not move.
  void validate() override;
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
};

}  // namespace logic::components
