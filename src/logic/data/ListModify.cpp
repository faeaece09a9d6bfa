/*
 * Keeps a list and a position for each entity and edits the list when a value signal arrives.
 * Inputs 0 and 1 only store what they receive; input 2 runs the edit and sends the list on, even
 * when the edit changed nothing. The list must therefore arrive before the value, while the
 * position starts at the first item. Link changes go through retype in the base first, and the
 * value input's type is then set from the result.
 */
#include "logic/data/ListModify.hpp"

#include <cmath>
#include <limits>

#include "logic/Port.hpp"
#include "logic/TaggedValue.hpp"
#include "logic/data/ListItems.hpp"
#include "logic/data/ListKinds.hpp"
#include "platform/system/Trace.hpp"

namespace logic::data {

using platform::Dynamic;

REGISTER_NODE("logic.data.ListModify", ListModify)

ListModify::ListModify(const EntityClassPtr& entityClass, const Dynamic& record)
    : ListOperator(entityClass, record,
                   NodeSetup{.name = "List Modify", .iconName = "category.png", .inputCount = 3, .outputCount = 1,
                             .inputNames = {"list", "index", "value"}, .outputNames = {"out"},
                             .passIndices = {true, false, false},
                             .inputTypes = {kinds::ANY_LIST, kinds::NUMBER, kinds::NUMBER},
                             .outputTypes = {kinds::ANY_LIST}},
                   {"Insert", "Remove", "Replace"}) {
  serializable(record, {"mode", "copy"});
  // Needed after loading: "copy" is a plain flag that writes no status, so the word set along with
  // the mode may lack its "Copy & ".
  setStatus();
}

const NodePropertyTable& ListModify::properties() const {
  static const NodePropertyTable table = operatorProperties<ListModify>().table();
  return table;
}

// The kind comes from the port, not from the list's items. While the input is still an untyped
// list, insert and replace change nothing, though removing works. A Text List also takes a number,
// as its text.
std::optional<Dynamic> ListModify::valueFor(const SignalNum& num, const SignalStr& str, const char* what) const {
  const PortPtr in = inputAt(0);
  const std::int32_t kind = in ? in->dataType : kinds::ANY_LIST;
  if (kind == kinds::NUMBER_LIST) return num ? std::optional<Dynamic>(*num) : std::nullopt;
  if (kind == kinds::TEXT_LIST) return Dynamic(tagged::textOf(num, str));
  TRACE(std::string("Error! I have no idea what type of list for ") + what + " :(");
  return std::nullopt;
}

void ListModify::modify(State& state, const SignalNum& num, const SignalStr& str) {
  auto& items = *state.list;
  const auto at = static_cast<std::size_t>(state.index);
  switch (_mode) {
    case MODIFY_INSERT:
      // A position past the end appends: with 3 items and index 7 the value goes in at 3.
      if (const auto value = valueFor(num, str, "insert"); value && mayGrow(items, 1, "List Modify insert"))
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(at, items.size())), *value);
      break;
    case MODIFY_REMOVE:
      if (at < items.size()) items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
      break;
    case MODIFY_REPLACE: {
      const auto value = valueFor(num, str, "replace");
      if (!value) break;
      // Replacing past the end lengthens the list. With 3 items and index 5 it asks for 5 + 1 - 3
      // = 3 more, and places 3 and 4 are filled with default values. The growth is checked first
      // because the index may be as large as an Int.
      if (at >= items.size() && !mayGrow(items, at + 1 - items.size(), "List Modify replace")) break;
      if (at >= items.size()) items.resize(at + 1);
      items[at] = *value;
      break;
    }
    default:
      TRACE("Error! Invalid MODIFY mode found:" + std::to_string(_mode));
      break;
  }
}

void ListModify::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                          const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (!entity) {
    TRACE("ERROR: list signal without an entity at " + toString() + "; skipped");
    endProfile();
    return;
  }
  // An entity's first signal creates its record, with index 0 and no list.
  State& state = entryFor(states, entity, *this, [] { return State{}; });
  if (index == 0) {
    TRACE("Set list:" + (list ? Dynamic(list).toText() : std::string("null")));
    // The copy is made once, on arrival, and later edits add up in it. Without `copy` the edits
    // reach every other holder of the list. A null list leaves the earlier one in place.
    if (list)
      state.list = copy ? Dynamic::makeList(*list) : list;
    else
      TRACE("Error! null list input in ListModify");
    endProfile();
    return;
  }
  if (index == 1) {
    // A 1-based position at the input; the upper end is held at the largest Int rather than wrapped.
    if (const auto position = finiteNumber(num, "List Modify \"index\"")) {
      // Input 1 gives 0, 2.7 gives 1, and zero or a negative number gives 0. The limit is compared
      // as a double before the cast, since casting a value outside the Int range is undefined.
      const double at = std::trunc(std::max(0.0, *position - 1));
      state.index = at >= std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                                   : static_cast<std::int32_t>(at);
    } else {
      TRACE("List Modify: an index signal without a number; the position stays " + std::to_string(state.index));
    }
    endProfile();
    return;
  }
  if (!state.list) {
    TRACE("Warning, cannot modify missing list :/");
    endProfile();
    return;
  }
  // When removing, the value signal is only the trigger; what it carries is not read.
  modify(state, num, str);
  // Held by value: what the signal reaches may drop the entity's record.
  const SignalList out = state.list;
  evaluateOutputs(entity, 0, std::nullopt, std::nullopt, out);
}

void ListModify::onLinkChanged(const LinkPtr& link, std::int32_t change) {
  const auto read = retype(link, change);
  // The value input follows the list's kind; what was linked into it goes.
  if (read.step == kinds::Change::Step::FallBack) {
    setPortTypes(kinds::NUMBER, {inputAt(2)});
  } else if (read.step == kinds::Change::Step::Take) {
    // A change of 0 keeps the links, as retype does for the output. Otherwise they are dropped
    // before the input gets its new type.
    if (change != 0) kinds::dropLinks(inputAt(2), [](const Port&) { return true; });
    if (read.kind == kinds::TEXT_LIST) setPortTypes(kinds::TEXT, {inputAt(2)});
    if (read.kind == kinds::NUMBER_LIST) setPortTypes(kinds::NUMBER, {inputAt(2)});
  }
}

void ListModify::reset(bool flag) {
  dropResettable(states);
  Node::reset(flag);
}

// Erasing the record forgets both list and position, so the entity needs a new list before it can
// edit again.
void ListModify::resetEntity(const EntityPtr& entity) { onDespawn(entity); }

void ListModify::onDespawn(const EntityPtr& entity) {
  if (entity) states.erase(entity);
}

}  // namespace logic::data
