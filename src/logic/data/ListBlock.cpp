/*
 * Keeps one list per entity and answers signals from it; a flag fixed at construction makes the
 * block hold texts or numbers. The evaluate method handles "set" on its own, and for the other
 * inputs fetches the entity's list, made from the start list on first use, before it changes or
 * reads that list. Lists are shared pointers: single pushes and pops change the list in place,
 * where other holders see it, while pushing a list swaps in a new one. Each signal must end in an
 * output sent or in endProfile.
 */
#include "logic/data/ListBlock.hpp"

#include <algorithm>
#include <cmath>

#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "logic/LiveMode.hpp"
#include "logic/TaggedValue.hpp"
#include "logic/data/ListItems.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace logic::data {

using platform::Dynamic;
namespace num = platform::system::num;

namespace {

// The order of names and types must follow the Input and Output enums, because evaluate goes by
// the index alone. The two false entries in passIndices belong to "set" and "push", the inputs
// that send nothing on.
NodeSetup listSetup(bool texts) {
  const std::int32_t item = texts ? tagged::TEXT : tagged::NUMBER;
  const std::int32_t list = texts ? tagged::TEXT_LIST : tagged::NUMBER_LIST;
  return NodeSetup{.name = texts ? "Text List" : "Number List",
                   .iconName = "category.png",
                   .inputCount = ListBlock::INPUTS,
                   .outputCount = 5,
                   .inputNames = {"set", "push", "all", "one", "pop", "join", "find"},
                   .outputNames = {"all", "one", "pop", "join", "find"},
                   .passIndices = {false, false, true, true, true, true, true},
                   .inputTypes = {list, item, item, item, item, tagged::TEXT, item},
                   .outputTypes = {list, item, item, tagged::TEXT, tagged::NUMBER}};
}

// Nulls count as fitting, and so does an empty list. The set method uses this to tell whether a
// list can be kept without converting its items.
bool holdsTexts(const Dynamic::List& list) {
  return std::all_of(list.begin(), list.end(), [](const Dynamic& item) { return item.isNull() || item.isText(); });
}

// The 1-based position a number picks, held to the list and truncated; none or an empty list picks nothing.
std::optional<std::size_t> pickedPosition(const SignalNum& num, std::size_t length) {
  if (!num) return std::nullopt;
  // With three items, 2.7 picks index 1 and 9 is held to 3 and picks index 2. With no items, 0.5
  // becomes index 0 and 4 becomes index -1, and the range check below turns both away.
  const double held = *num < 1 ? 1.0 : *num > static_cast<double>(length) ? static_cast<double>(length) : *num;
  const double at = std::trunc(held) - 1;
  if (at < 0 || at >= static_cast<double>(length)) return std::nullopt;
  return static_cast<std::size_t>(at);
}

}  // namespace

// The setup reads the parameter and not _texts, since the base class is built before the member
// exists. _startVal begins as an empty list and is only ever replaced by the result of itemsOf, so
// setStatus can dereference it without a check.
ListBlock::ListBlock(const EntityClassPtr& entityClass, const Dynamic& record, bool texts)
    : Node(entityClass, record, listSetup(texts)), _texts(texts) {
  serializable(record, {"startVal", "tag"});
  setStatus();
}

const NodePropertyTable& ListBlock::properties() const {
  static const NodePropertyTable table =
      PropertyTable<ListBlock>(Node::baseProperties())
          .accessor(
              "startVal", [](ListBlock& block) { return Dynamic(block.get_startVal()); },
              [](ListBlock& block, const Dynamic& value) { block.set_startVal(value); })
          .table();
  return table;
}

// Brings a value to the block's kind, leaving null as null so that positions in the list do not
// shift. In a Number List a text goes through leadingNumber, and other kinds through toNumber.
Dynamic ListBlock::item(const Dynamic& value) const {
  if (_texts) {
    if (value.isNull() || value.isText()) return value;
    return value.toText();
  }
  if (value.isNull() || value.isNumber()) return value;
  if (const auto* text = value.textPtr()) return leadingNumber(*text);
  return value.toNumber();
}

// Builds a new list of the same length and order. Entities start from such a copy, so their pushes
// and pops leave the start list alone.
Dynamic::ListPtr ListBlock::itemsOf(const Dynamic::List& from) const {
  auto out = Dynamic::makeList();
  out->reserve(from.size());
  for (const auto& value : from) out->push_back(item(value));
  return out;
}

// Entities that already have a list keep it; the new start list reaches an entity when its list is
// next made.
Dynamic::ListPtr ListBlock::set_startVal(const Dynamic& value) {
  if (const auto list = value.asList())
    _startVal = itemsOf(*list);
  else if (!value.isNull())
    TRACE(toString() + ": start list " + platform::dynamic::Json::stringify(value) + " is no list; ignored");
  setStatus();
  return _startVal;
}

void ListBlock::setStatus() { set_status(listStatus(*_startVal)); }

// Only looks, and makes no entry, unlike the lookup in evaluate. A null entity gives null as well.
Dynamic::ListPtr ListBlock::listOf(const EntityPtr& entity) const {
  const auto it = entity ? states.find(entity) : states.end();
  return it == states.end() ? nullptr : it->second;
}

// A missing list empties the entity's list. A Text List shares a list that already fits, so later
// single pushes and pops show in the sender's list too; otherwise the items are converted into a
// list of its own.
void ListBlock::set(const EntityPtr& entity, const SignalList& list) {
  Dynamic::ListPtr kept;
  if (!list)
    kept = Dynamic::makeList();
  else if (_texts && holdsTexts(*list))
    kept = list;  // shared with the sender
  else
    kept = itemsOf(*list);
  states.insert_or_assign(entity, std::move(kept));
  joinNodeRefs(entity);
}

// Uses one value per signal: a text first (Text List only), then a number, then a list. A Number
// List ignores a text, so a signal with nothing else adds nothing. When mayGrow refuses, the list
// stays as it was.
void ListBlock::push(Dynamic::ListPtr& held, const SignalNum& num, const SignalStr& str, const SignalList& list) {
  const char* where = _texts ? "Text List push" : "Number List push";
  if (_texts && str) {
    if (mayGrow(*held, 1, where)) held->push_back(*str);
  } else if (num) {
    if (mayGrow(*held, 1, where)) held->push_back(_texts ? Dynamic(num::numberToString(*num)) : Dynamic(*num));
  } else if (list) {
    if (!mayGrow(*held, list->size(), where)) return;
    // Joined in a new list, so pushing a list onto itself does not read from a list that is
    // growing. This replaces the caller's pointer, which the caller then has to store.
    auto joined = Dynamic::makeList();
    joined->reserve(held->size() + list->size());
    joined->insert(joined->end(), held->begin(), held->end());
    for (const auto& value : *list) joined->push_back(item(value));
    held = std::move(joined);
  }
}

// A Number List sends 0 where itemNumber finds no number, so the output always carries a number.
void ListBlock::sendItem(const EntityPtr& entity, std::int32_t output, const Dynamic& value) {
  if (_texts)
    evaluateOutputs(entity, output, std::nullopt, itemText(value), nullptr);
  else
    evaluateOutputs(entity, output, itemNumber(value).value_or(0.0), std::nullopt, nullptr);
}

void ListBlock::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                         const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (_texts)
    TRACE("eval TextList - i:" + std::to_string(index) + " num:" + (num ? num::numberToString(*num) : "null") +
          " str:" + str.value_or("null"));
  if (!entity) {
    TRACE("ERROR: list signal without an entity at " + toString() + "; skipped");
    endProfile();
    return;
  }
  if (index < 0 || index >= INPUTS) {
    TRACE("unknown input in list block");
    endProfile();
    return;
  }
  // Each output sent closes the profiling span; a signal that sends nothing closes it here.
  bool sent = true;
  // Handled before the lookup below, which would otherwise build a copy of the start list just to
  // have it replaced.
  if (index == SET) {
    set(entity, list);
    sent = false;
  } else {
    // Held by value: what a signal reaches may drop the entity's entry.
    Dynamic::ListPtr held = entryFor(states, entity, *this, [this] { return itemsOf(*_startVal); });
    switch (index) {
      case PUSH:
        push(held, num, str, list);
        // Needed because pushing a list leaves a different list in held than the one in the entry.
        states.insert_or_assign(entity, held);
        sent = false;
        break;
      case ALL:
        evaluateOutputs(entity, OUT_ALL, std::nullopt, std::nullopt, held);
        break;
      case ONE: {
        const auto at = pickedPosition(finiteNumber(num, "list \"one\""), held->size());
        // A position that picks nothing still sends, as an empty item.
        sendItem(entity, OUT_ONE, at ? (*held)[*at] : Dynamic());
        break;
      }
      case POP:
        // Popping an empty list sends nothing, unlike "one".
        if (held->empty()) {
          sent = false;
          break;
        }
        {
          // The item is taken out before it is sent, so a receiver that comes back to this block
          // finds the list already shortened.
          const Dynamic last = std::move(held->back());
          held->pop_back();
          sendItem(entity, OUT_POP, last);
        }
        break;
      case JOIN: {
        std::optional<std::string> separator;
        if (str)
          separator = *str;
        else if (num)
          separator = num::numberToString(*num);
        if (!separator) {
          TRACE("did not join!");
          sent = false;
          break;
        }
        if (!_texts) TRACE("join with string:" + *separator);
        const auto joined = joinItems(*held, *separator);
        // joinItems may give no text; then nothing is sent and the span is closed below.
        sent = joined.has_value();
        if (joined) evaluateOutputs(entity, OUT_JOIN, std::nullopt, *joined, nullptr);
        break;
      }
      case FIND: {
        // The position sent is 1-based and 0 means not found: searching "b" in "a", "b" finds
        // index 1 and sends 2.
        std::size_t at = 0;
        if (_texts) {
          const auto found = std::find_if(held->begin(), held->end(), [&](const Dynamic& value) {
            // Without a text, the search is for the first null item.
            return str ? value.isText() && *value.textPtr() == *str : value.isNull();
          });
          at = found == held->end() ? 0 : static_cast<std::size_t>(found - held->begin()) + 1;
        } else {
          // A missing number searches for 0. The match is exact, and NaN equals nothing, so it
          // sends 0.
          const double wanted = num.value_or(0.0);
          const auto found = std::find_if(held->begin(), held->end(),
                                          [&](const Dynamic& value) { return value.isNumber() && value.toNumber() == wanted; });
          at = found == held->end() ? 0 : static_cast<std::size_t>(found - held->begin()) + 1;
        }
        evaluateOutputs(entity, OUT_FIND, static_cast<double>(at), std::nullopt, nullptr);
        break;
      }
      default:
        break;
    }
  }
  if (!sent) endProfile();
  // Runs after the outputs, whose receivers may have dropped the entry, so listOf can be null
  // here.
  if (RunState::live && LiveMode::watching(entity))
    if (const auto shown = listOf(entity)) set_status(listStatus(*shown));
}

void ListBlock::reset(bool flag) {
  dropResettable(states);
  if (RunState::live) setStatus();
  Node::reset(flag);
}

void ListBlock::resetEntity(const EntityPtr& entity) { onDespawn(entity); }

// Forgets the entity's list; its next signal other than "set" starts again from a copy of the
// start list.
void ListBlock::onDespawn(const EntityPtr& entity) {
  if (entity) states.erase(entity);
}

}  // namespace logic::data
