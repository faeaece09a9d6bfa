#pragma once
// The Impulse block: the Push Motor's three directions with a kick 38 times as strong.
#include "logic/components/Motor.hpp"

namespace logic::components {

class Impulse : public Motor {
 public:
  Impulse(const EntityClassPtr& entityClass, const platform::Dynamic& record);

 protected:
  void push(core::IPhysics& physics, double x, double y) override;
};

}  // namespace logic::components
