/*
 * Turns one signal on "get" into four number signals taken from the local date, fired in the order
 * year, month, date, day.
 */
#include "logic/components/Calendar.hpp"

#include "platform/system/Clock.hpp"

REGISTER_NODE("logic.components.Calendar", logic::components::Calendar);

namespace logic::components {

Calendar::Calendar(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Calendar", .iconName = "calendar.png", .inputCount = 1, .outputCount = 4,
                     .inputNames = {"get"}, .outputNames = {"year", "month", "date", "day"}, .passIndices = {true}}) {}

void Calendar::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                        const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  // The clock is read once for all four outputs. Separate reads around midnight on 31 December
  // could join the old year to the new month.
  const auto local = platform::system::Clock::localTime(platform::system::Clock::wallTime());
  // The incoming number, text and list are not passed on; each output carries its part of the date
  // alone.
  evaluateOutputs(entity, 0, local.year, std::nullopt, nullptr);
  evaluateOutputs(entity, 1, local.month, std::nullopt, nullptr);
  evaluateOutputs(entity, 2, local.day, std::nullopt, nullptr);
  evaluateOutputs(entity, 3, local.weekday, std::nullopt, nullptr);
}

}  // namespace logic::components
