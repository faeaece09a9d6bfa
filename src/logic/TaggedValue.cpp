/*
 * Interprets a value by the type written in a tag such as "score:Text": parseTuple() finds the
 * type, setValue() and added() turn a signal into a new value, send() emits it and showStatus()
 * displays it. No state is kept here, so the caller must pass the same type to each step. Anything
 * that is neither number nor text is handled as a list.
 */
#include "logic/TaggedValue.hpp"

#include "base/RunState.hpp"
#include "logic/LiveMode.hpp"
#include "logic/Node.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace logic::tagged {

using platform::Dynamic;

// A value that is not a list gives empty text.
std::string joined(const Dynamic& list) {
  std::string out;
  const auto items = list.asList();
  if (!items) return out;
  for (std::size_t i = 0; i < items->size(); ++i) {
    if (i) out += ",";
    out += (*items)[i].toText();
  }
  return out;
}

// Text wins over the number; with neither, the result is the word "null", which setValue() and
// added() then use as text.
std::string textOf(const SignalNum& num, const SignalStr& str) {
  if (str) return *str;
  return num ? platform::system::num::numberToString(*num) : std::string("null");
}

Tuple parseTuple(const std::string& tag, const char* warning, bool warnOnOtherWord) {
  // Without a colon, find() gives npos and the whole tag becomes the name, typed as a number.
  const auto at = tag.find(':');
  Tuple tuple{.name = tag.substr(0, at), .type = NUMBER};
  if (at == std::string::npos) {
    TRACE(warning);
    return tuple;
  }
  const auto rest = tag.substr(at + 1);
  // Only the word up to the next colon counts: "a:Text:b" is still a text.
  const std::string word = rest.substr(0, rest.find(':'));
  if (word == "Text")
    tuple.type = TEXT;
  else if (word == "NumberList")
    tuple.type = NUMBER_LIST;
  else if (word == "TextList")
    tuple.type = TEXT_LIST;
  else if (word != "Number" && warnOnOtherWord)
    TRACE(warning);
  return tuple;
}

const Dynamic& withTag(const Dynamic& record) {
  if (record.isObject() && !record.hasField("tag")) record.setField("tag", "");
  return record;
}

Dynamic setValue(std::int32_t type, const SignalNum& num, const SignalStr& str, const SignalList& list) {
  if (type == NUMBER) return numberOf(num);
  if (type == TEXT) return textOf(num, str);
  return Dynamic(list);
}

Dynamic added(std::int32_t type, const Dynamic& value, const SignalNum& num, const SignalStr& str) {
  // A null value and a missing or NaN signal both count as 0, so 5 plus no number stays 5.
  if (type == NUMBER) return value.isNull() ? numberOf(num) : value.toNumber() + numberOf(num);
  if (type == TEXT) return value.isNull() ? textOf(num, str) : value.toText() + textOf(num, str);
  const Dynamic items = value.isList() ? value : Dynamic::list();
  // A text list takes only the signal's text; without one a null entry is added, even if a number
  // came.
  items.push(type == NUMBER_LIST ? Dynamic(numberOf(num)) : (str ? Dynamic(*str) : Dynamic()));
  return items;
}

// A null or unfit value still sends something: 0, empty text or an empty list.
void send(Node& node, const EntityPtr& entity, std::int32_t type, const Dynamic& value) {
  if (type == NUMBER)
    node.evaluateOutputs(entity, 0, value.isNull() ? 0.0 : value.toNumber(), std::nullopt, nullptr);
  else if (type == TEXT)
    node.evaluateOutputs(entity, 0, std::nullopt, value.isNull() ? std::string() : value.toText(), nullptr);
  else
    node.evaluateOutputs(entity, 0, std::nullopt, std::nullopt,
                         value.isList() ? value.asList() : Dynamic::list().asList());
}

void showStatus(Node& node, const EntityPtr& entity, std::int32_t index, std::int32_t type, const Dynamic& value) {
  if (!RunState::live) return;
  const bool watched = LiveMode::watching(entity);
  if (index == 1) {
    if (!watched) return;
    if (isList(type))
      node.set_status(joined(value));
    else if (value.isNull())
      node.set_status(type == TEXT ? "empty" : "0");
    else
      node.set_status(value.toText());
    return;
  }
  // At index 2 only numbers depend on the entity being watched; texts and lists are shown
  // regardless.
  if (index == 2 && type == NUMBER && !watched) return;
  node.set_status(isList(type) ? joined(value) : value.toText());
}

}  // namespace logic::tagged
