#pragma once
// The device-shake trigger. Nothing on a desktop reports a shake, so the block stays inactive and never fires.
#include "logic/Node.hpp"

namespace logic::triggers {

class Shake : public Node {
 public:
  Shake(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void trigger(const EntityPtr& entity, double now) override;
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override { (void)entity; }
};

}  // namespace logic::triggers
