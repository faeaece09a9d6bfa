#pragma once
// The Device check block: routes a signal by the kind of device the game runs on. This is the desktop
// build, so every signal leaves on "desktop".
#include "logic/Node.hpp"

namespace logic::logic {

class DeviceCheck : public Node {
 public:
  static constexpr std::int32_t DESKTOP = 2;  // the output index of this build's kind

  DeviceCheck(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
};

}  // namespace logic::logic
