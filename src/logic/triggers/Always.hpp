#pragma once
// The Always trigger: fires "out" on every logic frame for every running entity of its class.
#include "logic/Node.hpp"

namespace logic::triggers {

class Always : public Node {
 public:
  Always(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void trigger(const EntityPtr& entity, double now) override;
  // Whatever it receives, it sends the number 1 on.
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void reset(bool flag) override;
  // Nothing is kept per entity.
  void resetEntity(const EntityPtr& entity) override { (void)entity; }
};

}  // namespace logic::triggers
