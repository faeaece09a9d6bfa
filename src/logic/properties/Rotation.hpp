#pragma once
// The Rotation block: turns its entity to an angle ("set") or by an angle ("add"), in whole degrees unless
// "fpv" keeps the fraction, and sends the angle reached (degrees, remainder of 360 with the sign kept).
#include <cstdint>

#include "logic/Node.hpp"

namespace logic::properties {

class Rotation : public Node {
 public:
  Rotation(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  const NodePropertyTable& properties() const override;

  bool fpv = false;  // fractions of a degree count
};

}  // namespace logic::properties
