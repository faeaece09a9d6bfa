/*
 * Answers each signal with the size of its text as a number and keeps no state between signals.
 */
#include "logic/data/TextLength.hpp"

#include "logic/data/TextOperator.hpp"

namespace logic::data {

REGISTER_NODE("logic.data.TextLength", TextLength)

TextLength::TextLength(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record, textOperatorSetup("Text Length", {"out"}, {tagged::NUMBER})) {
  helpLinkOverride = "TextLength";
}

void TextLength::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                          const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  // The size counts bytes, not characters: "é" in UTF-8 gives 2. A signal without a text still
  // fires, with 0.
  evaluateOutputs(entity, 0, str ? static_cast<double>(str->size()) : 0.0, std::nullopt, nullptr);
}

}  // namespace logic::data
