#pragma once
// The Position block: moves its entity to a coordinate ("x", "y") or by a distance ("+x", "+y"), in pixels or
// in grid cells, and sends the coordinate on. A body-less entity moves its run-time position; a body moves
// through its physics object.
#include <cstdint>

#include "logic/Node.hpp"

namespace logic::properties {

class Position : public Node {
 public:
  Position(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  const NodePropertyTable& properties() const override;

  bool pixelUnits = true;      // false: input numbers are grid cells
  bool resetVelocity = false;  // a body moved also stops
};

}  // namespace logic::properties
