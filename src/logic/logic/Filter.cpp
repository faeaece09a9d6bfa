/*
 * Routes a signal to "pass" or "fail" by comparing its number with a value that can differ per
 * entity. A "value" signal only records a number in `states`; an "in" signal looks that number up,
 * falls back to gateVal when the entity has no entry, and is sent on at once. Resetting or
 * despawning works by dropping entries, which brings gateVal back into force. The status text
 * follows gateVal, or the latest value of an entity being watched in live mode.
 */
#include "logic/logic/Filter.hpp"

#include <algorithm>
#include <cmath>

#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "logic/LiveMode.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace logic::logic {

namespace {

REGISTER_NODE("logic.logic.Filter", Filter)

// Whether n fails against v. A missing n is NaN here, so like NaN it fails only "equal to"; an unknown mode
// passes everything.
bool filterFails(const std::string& mode, double n, double v) {
  // Each line gives the condition for failing. In "greater than" with v = 5, n = 5 fails because 5
  // >= 5, and n = 6 passes. Rewriting a line as a negated pass condition would reverse the outcome
  // for NaN.
  if (mode == Filter::FILTER_GREATER_THAN) return v >= n;
  if (mode == Filter::FILTER_LESS_THAN) return n >= v;
  if (mode == Filter::FILTER_EQUAL_TO) return n != v;
  if (mode == Filter::FILTER_NOT_EQUAL_TO) return n == v;
  if (mode == Filter::FILTER_LESS_THAN_OR_EQUAL_TO) return v < n;
  if (mode == Filter::FILTER_GREATER_THAN_OR_EQUAL_TO) return n < v;
  return false;
}

void traceFilterKey(const Filter& filter, const char* key, const platform::Dynamic& record, const std::string& kept) {
  TRACE("ERROR: " + filter.toString() + " has no usable \"" + key + "\" in " +
        platform::dynamic::Json::stringify(record) + "; using " + kept);
}

}  // namespace

// set_mode accepts exactly these texts, and each needs its own line in filterFails, since a mode
// without one lets everything pass.
const std::array<std::string, 6> Filter::modes{FILTER_LESS_THAN,   FILTER_GREATER_THAN,
                                               FILTER_EQUAL_TO,    FILTER_NOT_EQUAL_TO,
                                               FILTER_LESS_THAN_OR_EQUAL_TO, FILTER_GREATER_THAN_OR_EQUAL_TO};

Filter::Filter(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Filter", .iconName = "filter.png", .inputCount = 2, .outputCount = 2,
                     .inputNames = {"in", "value"}, .outputNames = {"pass", "fail"}, .passIndices = {true, false}}) {
  if (record.isObject()) {
    const platform::Dynamic value = record.field("gateVal");
    // Values that are neither number nor text become NaN here, so one test covers them, a missing
    // field and a saved NaN.
    const double n = value.isNumber() || value.isText() ? value.toNumber() : NAN;
    if (std::isnan(n))
      traceFilterKey(*this, "gateVal", record, platform::system::num::numberToString(gateVal));
    else
      gateVal = n;
    // Stored as saved, unchecked: an unknown mode passes every signal and shows in the status.
    const platform::Dynamic mode = record.field("mode");
    if (mode.isText())
      _mode = *mode.textPtr();
    else
      traceFilterKey(*this, "mode", record, _mode);
  }
  updateStatus(gateVal);
}

// Returns the text it was given even when refused; get_mode tells the mode in force. The status
// shows a new mode only at the next updateStatus.
std::string Filter::set_mode(const std::string& mode) {
  if (std::find(modes.begin(), modes.end(), mode) == modes.end())
    TRACE("[Filter.mode] bad mode set:" + mode);
  else
    _mode = mode;
  return mode;
}

void Filter::updateStatus(double value) { set_status(_mode + " " + platform::system::num::numberToString(value)); }

void Filter::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                      const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (index == 0) {
    double v = gateVal;
    // A stored entry wins over gateVal even when it holds no number: it then compares as 0.
    // Without an entity the signal is still compared, against gateVal.
    if (const auto it = entity ? states.find(entity) : states.end(); it != states.end()) v = it->second.value_or(0.0);
    const bool fails = filterFails(_mode, num.value_or(NAN), v);
    evaluateOutputs(entity, fails ? 1 : 0, num, str, list);
    return;
  }
  endProfile();
  if (!entity) {
    TRACE("ERROR: filter value without an entity at " + toString() + "; skipped");
    return;
  }
  joinNodeRefs(entity);
  // An empty number is stored too, so the entity stops using gateVal from here on.
  states.insert_or_assign(entity, num);
  if (RunState::live && LiveMode::watching(entity)) updateStatus(num.value_or(0.0));
}

void Filter::onDespawn(const EntityPtr& entity) {
  if (entity) states.erase(entity);
}

void Filter::reset(bool) {
  dropResettable(states);
  // Live mode may have left a watched entity's value in the status.
  updateStatus(gateVal);
}

void Filter::resetEntity(const EntityPtr& entity) { onDespawn(entity); }

platform::Dynamic Filter::data(platform::Dynamic record) {
  if (!record.isObject()) record = platform::Dynamic::object();
  // Only the block's own value is saved; the values entities received are not.
  record.setField("gateVal", gateVal);
  record.setField("mode", _mode);
  return Node::data(std::move(record));
}

const NodePropertyTable& Filter::properties() const {
  static const NodePropertyTable table = PropertyTable<Filter>(Node::baseProperties())
                                             .member("gateVal", &Filter::gateVal)
                                             .accessor("mode", &Filter::get_mode, &Filter::set_mode);
  return table;
}

}  // namespace logic::logic
