/*
 * Turns a signal into a plain number on the single output and drops its text. No state is kept.
 */
#include "logic/data/ToNumber.hpp"

#include "logic/data/DataText.hpp"
#include "logic/data/TextOperator.hpp"

namespace logic::data {

REGISTER_NODE("logic.data.ToNumber", ToNumber)

ToNumber::ToNumber(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record, textOperatorSetup("To Number", {"out"}, {tagged::NUMBER})) {
  helpLinkOverride = "ToNumber";
}

void ToNumber::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                        const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  // The text wins when both arrive, so an unreadable text gives 0 even beside a valid number. With
  // neither, nothing fires.
  if (str)
    evaluateOutputs(entity, 0, readDecimal(*str).value_or(0.0), std::nullopt, nullptr);
  else if (num)
    evaluateOutputs(entity, 0, num, std::nullopt, nullptr);
  else
    endProfile();
}

}  // namespace logic::data
