/*
 * Turns a number signal into the shared RunState::FPS, clamping it on the way, and passes the
 * signal on. The output carries the clamped rate, not the value stored in RunState::FPS. That
 * value is shared, so the block evaluated last decides the speed until a reset() restores it.
 */
#include "logic/gameflow/FrameRate.hpp"

#include <cmath>

#include "base/RunState.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

REGISTER_NODE("logic.gameflow.FrameRate", logic::gameflow::FrameRate);

namespace logic::gameflow {

FrameRate::FrameRate(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "FrameRate", .iconName = "hourglass.png", .inputNames = {"fps"},
                     .outputNames = {"out"}}) {
  helpLinkOverride = "FrameRate";
}

void FrameRate::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                         const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  // Without a number there is no speed to set: the speed stays and the signal goes on as it came.
  if (!num || std::isnan(*num)) {
    TRACE("Error: framerate without a number; the speed stays " + platform::system::num::numberToString(RunState::FPS));
    evaluateOutputs(entity, index, num, str, list);
    return;
  }
  double rate = *num;
  if (rate < MIN_RATE) {
    TRACE("Error: framerate cannot be less than 1");
    rate = MIN_RATE;
  } else if (rate > MAX_RATE) {
    TRACE("Error: framerate cannot be greater than 60");
    rate = MAX_RATE;
  }
  TRACE("New FPS:" + platform::system::num::numberToString(rate));
  // The stored value runs opposite to the rate: with START_FPS at 30, a rate of 60 stores 15 and a
  // rate of 15 stores 60. The clamp above keeps the divisor from reaching zero.
  RunState::FPS = RunState::START_FPS / (rate / RunState::START_FPS);
  evaluateOutputs(entity, index, rate, str, list);
}

void FrameRate::reset(bool flag) {
  RunState::FPS = RunState::START_FPS;
  Node::reset(flag);
}

}  // namespace logic::gameflow
