/*
 * Sends a changed copy of each incoming text on the single output. evaluate hands the text and the
 * block's mode to changed, a static function that holds no state, so nothing is remembered between
 * signals.
 */
#include "logic/data/TextCase.hpp"

#include "logic/data/DataText.hpp"
#include "logic/data/TextOperator.hpp"
#include "platform/system/Utf8.hpp"

namespace logic::data {

using platform::Dynamic;
using platform::system::Utf8;

REGISTER_NODE("logic.data.TextCase", TextCase)

TextCase::TextCase(const EntityClassPtr& entityClass, const Dynamic& record)
    : Node(entityClass, record, textOperatorSetup("Text Case", {"out"}, {tagged::TEXT})) {
  serializable(record, {"mode"});
}

const NodePropertyTable& TextCase::properties() const {
  // A saved mode that savedInt cannot read becomes MODE_UPPER. A readable but unknown number is
  // kept, and changed then returns the text as it came.
  static const NodePropertyTable table =
      PropertyTable<TextCase>(Node::baseProperties())
          .accessor(
              "mode", [](TextCase& b) { return Dynamic(b.mode); },
              [](TextCase& b, const Dynamic& v) { b.mode = savedInt(v).value_or(MODE_UPPER); })
          .table();
  return table;
}

std::string TextCase::changed(std::int32_t mode, const std::string& text) {
  switch (mode) {
    case MODE_UPPER:
      return Utf8::toUpperAscii(text);
    case MODE_LOWER:
      return Utf8::toLowerAscii(text);
    case MODE_UCFIRST: {
      // Only the first character changes, and only an ASCII letter has a case here: a multi-byte first
      // character is left whole.
      std::string out = text;
      // The empty test must come first, before out[0] is compared. For "house", 'h' is 104 - 97 +
      // 65 = 72, giving "House".
      if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
      return out;
    }
    default:
      return text;
  }
}

void TextCase::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                        const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  // A number alone sends nothing. This path calls endProfile itself because it never reaches
  // evaluateOutputs.
  if (!str) {
    endProfile();
    return;
  }
  evaluateOutputs(entity, 0, num, changed(mode, *str), nullptr);
}

}  // namespace logic::data
