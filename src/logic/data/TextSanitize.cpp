/*
 * Sorts texts by whether each byte passes isASCII and sends them on unaltered. The whole text is
 * scanned before anything is sent, and one failing byte is enough for "bad".
 */
#include "logic/data/TextSanitize.hpp"

#include "logic/data/TextOperator.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace logic::data {

REGISTER_NODE("logic.data.TextSanitize", TextSanitize)

TextSanitize::TextSanitize(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record, textOperatorSetup("Text Sanitize", {"good", "bad"}, {tagged::TEXT, tagged::TEXT})) {
  helpLinkOverride = "TextSanitize";
}

void TextSanitize::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                            const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (!str) {
    // A number alone is written out as text and goes to "good" without the scan; a signal with
    // neither goes to "bad" empty.
    if (num)
      evaluateOutputs(entity, OUT_GOOD, std::nullopt, platform::system::num::numberToString(*num), nullptr);
    else
      evaluateOutputs(entity, OUT_BAD, std::nullopt, std::nullopt, nullptr);
    return;
  }
  std::size_t bad = 0;
  for (const char c : *str) {
    // Where char is signed, byte 195 would otherwise be traced as -61.
    const auto code = static_cast<std::int32_t>(static_cast<unsigned char>(c));
    if (isASCII(code)) continue;
    // Counting goes on past the limit: 40 bad bytes give 32 lines and then "8 more".
    if (++bad <= kTracedBytes)
      TRACE("TextSanitize scrubbing invalid char: '" + std::string(1, c) + "' code:" + std::to_string(code));
  }
  if (bad > kTracedBytes)
    TRACE("TextSanitize: " + std::to_string(bad - kTracedBytes) + " more invalid chars not listed");
  evaluateOutputs(entity, bad ? OUT_BAD : OUT_GOOD, std::nullopt, str, nullptr);
}

}  // namespace logic::data
