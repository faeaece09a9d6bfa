#pragma once
// The Point At block: collects an x and a y of one logic frame per entity and, once it holds both, turns the
// entity so that its forward side faces that point, reporting the angle on "rot". A static body is made
// kinematic first, since it could not turn.
#include <cstdint>

#include "logic/EntityStates.hpp"
#include "logic/Node.hpp"
#include "logic/components/FrameData.hpp"

namespace logic::components {

class PointAt : public Node {
 public:
  PointAt(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  const NodePropertyTable& properties() const override;

  // The latches live as long as the block; an entity that is gone leaves its entry at the next new entity.
  EntityStates<FrameData> states;
  bool skipRot = false;  // report the angle without turning
};

}  // namespace logic::components
