#pragma once
// Sets the game speed as a frame rate from 1 to 60: the physics step becomes 1 / (900 / n) seconds, so 30 is
// normal speed, 60 twice and 15 half as fast. The pace of logic frames stays; a reset puts the speed back.
#include "logic/Node.hpp"

namespace logic::gameflow {

class FrameRate : public ::logic::Node {
 public:
  static constexpr bool resetOnToggleMode = true;
  static constexpr double MIN_RATE = 1;
  static constexpr double MAX_RATE = 60;

  FrameRate(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void reset(bool flag) override;
};

}  // namespace logic::gameflow
