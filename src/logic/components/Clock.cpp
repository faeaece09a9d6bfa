/*
 * Answers a signal on "get" with hour, minute, second and time stamp, in that order, all as
 * numbers. The saved flag `fs` affects only the stamp, and the incoming value is not passed on.
 */
#include "logic/components/Clock.hpp"

#include "platform/system/Clock.hpp"
#include "platform/system/Num.hpp"

REGISTER_NODE("logic.components.Clock", logic::components::Clock);

namespace logic::components {

Clock::Clock(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Clock", .iconName = "clock.png", .inputCount = 1, .outputCount = 4,
                     .inputNames = {"get"}, .outputNames = {"hour", "min", "sec", "stamp"}, .passIndices = {true}}) {
  serializable(record, {"fs"});
}

const NodePropertyTable& Clock::properties() const {
  static const NodePropertyTable table = PropertyTable<Clock>(Node::baseProperties()).flag("fs", &Clock::fs).table();
  return table;
}

void Clock::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                     const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  // One reading for all four outputs, so they describe the same instant.
  const double wall = platform::system::Clock::wallTime();
  const auto local = platform::system::Clock::localTime(wall);
  // The wall time is in milliseconds: 1500 gives 1.5, sent as 1.5 with `fs` set and as 1 without
  // it.
  const double seconds = wall / 1000.0;
  // Without `fs` the stamp is held to 32 bits, so 2147483648 seconds comes out as -2147483648; the
  // fractional form keeps the double and does not wrap.
  const double stamp = fs ? seconds : static_cast<double>(platform::system::num::toInt(seconds));
  evaluateOutputs(entity, 0, local.hour, std::nullopt, nullptr);
  evaluateOutputs(entity, 1, local.minute, std::nullopt, nullptr);
  evaluateOutputs(entity, 2, local.second, std::nullopt, nullptr);
  evaluateOutputs(entity, 3, stamp, std::nullopt, nullptr);
}

}  // namespace logic::components
