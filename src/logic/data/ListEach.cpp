/*
 * Sends a list's items one by one, followed by a signal on "done". Without a delay, or with fewer
 * than two items, evaluate loops through them at once. Otherwise start stores an Iteration for the
 * entity and sends the first item, and trigger calls evaluate with index -1 so that tick sends the
 * rest as their time comes. The record is erased before the last item goes out. After entries are
 * added or erased, recount must run to keep _active and activeIterators true to iterStates.
 */
#include "logic/data/ListEach.hpp"

#include <cmath>

#include "core/Entity.hpp"
#include "logic/Port.hpp"
#include "logic/data/ListItems.hpp"
#include "logic/data/ListKinds.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Trace.hpp"

namespace logic::data {

using platform::Dynamic;

REGISTER_NODE("logic.data.ListEach", ListEach)

namespace {
// In milliseconds, and small enough to absorb only rounding: for a delay of 100, an elapsed
// 99.9999999 passes.
constexpr double kTickSlackMS = 1e-6;
}  // namespace

ListEach::ListEach(const EntityClassPtr& entityClass, const Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "List Each", .iconName = "category.png", .inputCount = 1, .outputCount = 2,
                     .inputNames = {"list", "stop", "reset"}, .outputNames = {"out", "done"},
                     .passIndices = {true},
                     .inputTypes = {kinds::ANY_LIST, kinds::NUMBER, kinds::NUMBER},
                     .outputTypes = {kinds::NUMBER, kinds::NUMBER}}) {
  serializable(record, {"delay"});
  isTrigger = true;
  skipTriggerRender = true;
  _active = false;
}

const NodePropertyTable& ListEach::properties() const {
  static const NodePropertyTable table =
      PropertyTable<ListEach>(Node::baseProperties())
          .accessor(
              "delay", [](ListEach& block) { return Dynamic(block.get_delay()); },
              [](ListEach& block, const Dynamic& value) { block.set_delay(value); })
          .table();
  return table;
}

// Null, other kinds and non-finite numbers leave the delay as it was. Zero and negative values are
// accepted and mean no waiting. A running iteration keeps the delay it started with.
double ListEach::set_delay(const Dynamic& value) {
  if (value.isNumber() && std::isfinite(value.toNumber()))
    delay = value.toNumber();
  else if (!value.isNull())
    TRACE(toString() + ": delay " + platform::dynamic::Json::stringify(value) + " is no number; ignored");
  return delay;
}

// Passes the time in milliseconds as the number, under index -1, which no port has.
void ListEach::trigger(const EntityPtr& entity, double now) {
  evaluate(entity, -1, now * 1000, std::nullopt, nullptr);
}

void ListEach::sendItem(const EntityPtr& entity, const Dynamic::List& list, std::int32_t at) {
  // A position outside the list gives an empty item, which covers a list that got shorter while
  // its items were being sent.
  const Dynamic item = at >= 0 && static_cast<std::size_t>(at) < list.size() ? list[static_cast<std::size_t>(at)]
                                                                             : Dynamic();
  const PortPtr out = outputAt(0);
  // The port's type decides the form, not the item's own; without a port the item goes out as
  // text.
  if (out && out->dataType == kinds::NUMBER) {
    TRACE("treat val as number...");
    evaluateOutputs(entity, 0, itemNumber(item), std::nullopt, nullptr);
  } else {
    TRACE("treat val as text...");
    evaluateOutputs(entity, 0, std::nullopt, itemText(item), nullptr);
  }
}

void ListEach::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                        const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  TRACE("eval ListEach");
  // Stands before the entity check because this path stores nothing per entity. An empty list
  // sends only "done".
  if (list && (delay <= 0 || list->size() < 2)) {
    TRACE("... no delay ...");
    // The items there were when the list arrived: a list fed back into itself downstream cannot grow the run.
    const Dynamic::ListPtr held = list;
    const auto count = static_cast<std::int32_t>(held->size());
    // A cut signal or a cleaned block ends the loop early; the "done" call below is still made.
    for (std::int32_t at = 0; at < count && !signalCut() && !get_cleaned(); ++at) sendItem(entity, *held, at);
    evaluateOutputs(entity, 1, 1.0, std::nullopt, nullptr);
    return;
  }
  if (!entity) {
    TRACE("ERROR: list signal without an entity at " + toString() + "; skipped");
    endProfile();
    return;
  }
  if (index == -1)
    tick(entity, num.value_or(0.0));
  else if (index == 0)
    start(entity, list);
  else
    endProfile();
}

void ListEach::tick(const EntityPtr& entity, double nowMS) {
  const auto it = iterStates.find(entity);
  if (it == iterStates.end()) {
    endProfile();
    return;
  }
  Iteration& record = it->second;
  const auto length = static_cast<std::int64_t>(record.list ? record.list->size() : 0);
  // A list that shrank under the iteration has nothing left to wait for: it ends now.
  const bool shrunk = record.iteration + 1 >= length;
  // The tick's time came through seconds, so a whole delay may read a hair short of itself.
  if (!shrunk && record.delayMS > nowMS - record.prevStampMS + kTickSlackMS) {
    endProfile();
    return;
  }
  // One item per tick at most. With three items and a delay of 2 (200 ms), start sends index 0, a
  // tick 200 ms later sends 1, and one 200 ms after that sends 2 and "done".
  ++record.iteration;
  // Stamped with the present time and not the due time, so a late tick moves the later items back
  // instead of bunching them.
  record.prevStampMS = nowMS;
  // Held by value: the record goes with the last item, and what the item reaches may drop it too.
  const std::int32_t at = record.iteration;
  const Dynamic::ListPtr list = record.list ? record.list : Dynamic::makeList();
  const bool last = at >= length - 1;
  if (last) {
    // Erased before sending, because the last item may lead to a new iteration for this entity,
    // which erasing afterwards would destroy. The reference record is dead from here on; only the
    // copies above may be used.
    iterStates.erase(it);
    recount();
  }
  const PortPtr out = outputAt(0);
  TRACE("eval List each. dataType:" + std::to_string(out ? out->dataType : 0));
  sendItem(entity, *list, at);
  if (last) evaluateOutputs(entity, 1, 1.0, std::nullopt, nullptr);
}

void ListEach::start(const EntityPtr& entity, const SignalList& list) {
  auto it = iterStates.find(entity);
  if (it == iterStates.end()) {
    if (!list) {
      TRACE("List Each: a signal without a list at " + toString() + "; nothing to iterate");
      endProfile();
      return;
    }
    // Iteration 0 is the index of the item sent below, so the first tick goes on to index 1. The
    // stamp is compared with the trigger's time, so both must count milliseconds from the same
    // origin.
    it = iterStates
             .emplace(entity, Iteration{.iteration = 0,
                                        .prevStampMS = static_cast<double>(platform::system::Clock::getTimer()),
                                        .delayMS = delay * 100,
                                        .list = list})
             .first;
    joinNodeRefs(entity);
    recount();
  } else {
    it->second.iteration = 0;
  }
  // Records are made only with a list, so this is not null. The copy keeps the list alive if the
  // item's receivers drop the record.
  const Dynamic::ListPtr held = it->second.list;
  sendItem(entity, *held, 0);
}

void ListEach::recount() {
  // Purges entities that are gone before counting. The caller's entity is alive, so its entry
  // stays, and start relies on that when it uses its iterator afterwards.
  std::erase_if(iterStates, [](const auto& entry) { return entry.first.expired(); });
  activeIterators = static_cast<std::int32_t>(iterStates.size());
  _active = activeIterators > 0;
}

void ListEach::onLinkChanged(const LinkPtr& link, std::int32_t change) {
  TRACE("**** ON LINK CHANGED ****:" + toString());
  const auto read = kinds::read(*this, link, change);
  if (read.step == kinds::Change::Step::FallBack) {
    setPortTypes(kinds::ANY_LIST, {inputAt(0)});
    setPortTypes(kinds::NUMBER, {outputAt(0)});
    kinds::rename(*this, "List Each");
    // The output now sends numbers, so links into text ports are dropped.
    kinds::dropLinks(outputAt(0), [](const Port& to) { return to.dataType == kinds::TEXT; });
  } else if (read.step == kinds::Change::Step::Take) {
    TRACE("----------------------------------");
    TRACE("Update our datatype from input:" + std::to_string(read.kind));
    TRACE("----------------------------------");
    setPortTypes(read.kind, {inputAt(0)});
    if (read.kind == kinds::TEXT_LIST) {
      setPortTypes(kinds::TEXT, {outputAt(0)});
      // When the output turns to texts, all its links go, whatever they lead to, unless change is
      // 0.
      if (change != 0) kinds::dropLinks(outputAt(0), [](const Port&) { return true; });
    } else if (read.kind == kinds::NUMBER_LIST) {
      setPortTypes(kinds::NUMBER, {outputAt(0)});
    }
    kinds::rename(*this, kinds::kindName(read.kind, "List Each"));
  }
}

void ListEach::reset(bool) {
  dropResettable(iterStates);
  // Counts what dropResettable left instead of assuming that nothing is running.
  recount();
}

void ListEach::resetEntity(const EntityPtr& entity) { onDespawn(entity); }

// Ends the entity's iteration without sending the remaining items or "done". A null entity erases
// nothing, yet the recount still runs.
void ListEach::onDespawn(const EntityPtr& entity) {
  if (entity) iterStates.erase(entity);
  recount();
}

}  // namespace logic::data
