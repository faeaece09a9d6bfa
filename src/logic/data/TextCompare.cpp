/*
 * Remembers one text per entity and uses it to sort later signals onto two outputs. A text on
 * input 0 is stored in states and fires nothing; a text on input 1 is compared with the stored
 * one, or with hsv if the entity has none, and leaves on "yes" or "no". Reset and despawn drop
 * stored texts, which brings hsv back into use.
 */
#include "logic/data/TextCompare.hpp"

#include "logic/TaggedValue.hpp"
#include "logic/data/DataText.hpp"
#include "platform/system/Trace.hpp"

namespace logic::data {

using platform::Dynamic;

REGISTER_NODE("logic.data.TextCompare", TextCompare)

TextCompare::TextCompare(const EntityClassPtr& entityClass, const Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Text Compare",
                     .iconName = "label.png",
                     .inputCount = 2,
                     .outputCount = 2,
                     .inputNames = {"A", "B"},
                     .outputNames = {"yes", "no"},
                     .passIndices = {false, true},
                     .inputTypes = {tagged::TEXT, tagged::TEXT},
                     .outputTypes = {tagged::TEXT, tagged::TEXT}}) {
  serializable(record, {"hsv", "mode"});
}

const NodePropertyTable& TextCompare::properties() const {
  static const NodePropertyTable table =
      PropertyTable<TextCompare>(Node::baseProperties())
          .member("hsv", &TextCompare::hsv)
          .accessor(
              "mode", [](TextCompare& b) { return Dynamic(b.mode); },
              [](TextCompare& b, const Dynamic& v) { b.mode = savedInt(v).value_or(MODE_MATCH); })
          .table();
  return table;
}

bool TextCompare::compare(std::int32_t mode, const std::string& a, const std::string& b) {
  switch (mode) {
    case MODE_MATCH:
      return a == b;
    // An empty b is found in any a, so this mode and MODE_STARTSWITH are then true. The reverse
    // mode is true whenever a is empty.
    case MODE_CONTAINS:
      return a.find(b) != std::string::npos;
    case MODE_STARTSWITH:
      return a.starts_with(b);
    case MODE_CONTAINS_REVERSE:
      return b.find(a) != std::string::npos;
    default:
      return false;
  }
}

void TextCompare::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                           const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  // A signal without a text neither overwrites the stored text nor triggers a comparison.
  if (!str || (index != 0 && index != 1)) {
    endProfile();
    return;
  }
  if (index == 0) {
    if (entity)
      entryFor(states, entity, *this, [] { return std::string(); }) = *str;
    else
      TRACE("evaluate called with null entity!");
    endProfile();
    return;
  }
  // A null entity is not looked up; it takes the end iterator and so compares against hsv.
  const auto it = entity ? states.find(entity) : states.end();
  // With "hello" stored and "ell" arriving, MODE_CONTAINS gives yes, while MODE_STARTSWITH and
  // MODE_MATCH give no.
  const bool found = compare(mode, it == states.end() ? hsv : it->second, *str);
  TRACE(std::string("match found:") + (found ? "true" : "false"));
  evaluateOutputs(entity, found ? OUT_YES : OUT_NO, num, str, list);
}

void TextCompare::reset(bool flag) {
  dropResettable(states);
  Node::reset(flag);
}

void TextCompare::resetEntity(const EntityPtr& entity) { states.erase(entity); }

void TextCompare::onDespawn(const EntityPtr& entity) { states.erase(entity); }

}  // namespace logic::data
