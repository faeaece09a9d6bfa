/*
 * Turns each signal into one text, writes it to the system clipboard and then sends the same text
 * on, so receivers run when the clipboard has already been set.
 */
#include "logic/data/ClipboardCopy.hpp"

#include "logic/data/TextOperator.hpp"
#include "platform/app/Clipboard.hpp"
#include "platform/system/Num.hpp"

namespace logic::data {

REGISTER_NODE("logic.data.ClipboardCopy", ClipboardCopy)

ClipboardCopy::ClipboardCopy(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           textOperatorSetup("Clipboard", {"out"}, {tagged::TEXT}, "copy", "clipboard_invoice.png")) {
  helpLinkOverride = "Clipboard";
}

void ClipboardCopy::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num,
                             const SignalStr& str, const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  // A text wins over a number when a signal carries both. An empty text still counts as a text and
  // is copied as it is; "empty" stands in only when both are missing.
  std::string text = str ? *str : num ? platform::system::num::numberToString(*num) : std::string("empty");
  // Setting the clipboard's text replaces whatever it held, in every format.
  platform::app::Clipboard::setText(text);
  evaluateOutputs(entity, 0, std::nullopt, std::move(text), nullptr);
}

}  // namespace logic::data
