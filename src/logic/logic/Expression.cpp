/*
 * Evaluates a script text per entity: parameter values are kept for each entity, while the program
 * and interpreter are shared by the block. set_expression turns the text into `program`; evaluate
 * either stores a number in `states` or calls run, which binds the entity's values as globals,
 * executes the program and hands back the number to send. A port's position decides its meaning,
 * so code that changes the ports must leave "eval" last and relabel them. A failed run sends 0,
 * while a run skipped for the frame's budget sends nothing.
 */
#include "logic/logic/Expression.hpp"

#include <cmath>
#include <stdexcept>

#include "base/zscript/Budget.hpp"
#include "base/zscript/Bytes.hpp"
#include "base/zscript/HostMath.hpp"
#include "base/zscript/Interp.hpp"
#include "base/zscript/Parser.hpp"
#include "base/zscript/Token.hpp"
#include "core/Entity.hpp"
#include "logic/GraphEditor.hpp"
#include "logic/Port.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace logic::logic {

using platform::Dynamic;
namespace num = platform::system::num;

namespace {

REGISTER_NODE("logic.logic.Expression", Expression)

constexpr const char* kExpressionUpper[] = {"A", "B", "C", "D", "E", "F"};
// Each parameter is bound under both spellings, so "A + b" and "a + B" read the same two values.
constexpr const char* kExpressionLower[] = {"a", "b", "c", "d", "e", "f"};
// How much of an expression text or failure a trace or message quotes.
constexpr std::size_t kLoggedText = 200;

// The record the base builds the ports from: a saved "inputCount" outside one to six parameters plus "eval"
// is dropped (traced), so the block gets its default ports instead of as many as a record asks for.
Dynamic expressionPortRecord(const Dynamic& record) {
  // The count includes "eval": 3 stands for A, B and "eval". A record without the field passes
  // through unchanged.
  const Dynamic count = record.field("inputCount");
  if (count.isNull()) return record;
  const double n = count.toNumber();
  // NaN fails the first comparison and 3.5 fails the trunc test, so both are refused like a count
  // out of range.
  if (n >= 2 && n <= Expression::MAX_PARAMS + 1 && n == std::trunc(n)) return record;
  TRACE("ERROR: refusing \"inputCount\" " + platform::dynamic::Json::stringify(count) +
        " of an Expression: it takes 1 to " + std::to_string(Expression::MAX_PARAMS) + " inputs and \"eval\"");
  // Filtering a copy leaves the caller's record as it was; the constructor body still reads its
  // other fields from that one.
  Dynamic copy = Dynamic::object();
  for (const auto& name : record.fields())
    if (name != "inputCount") copy.setField(name, record.field(name));
  return copy;
}

// A saved integer key: the integer at the start of its text, 0 when there is none.
std::int32_t expressionSavedInt(const Dynamic& value) { return num::parseIntOr0(value.toText()); }

}  // namespace

Expression::Expression(const EntityClassPtr& entityClass, const Dynamic& record)
    : Node(entityClass, expressionPortRecord(record),
           NodeSetup{.name = "Expression",
                     .iconName = "calculator_vesperwick.png",
                     .inputCount = DEFAULT_PARAMS + 1,
                     .outputCount = 1,
                     .inputNames = {"A", "B", "C", "D", "E", "F", "eval"},
                     .outputNames = {"out"},
                     .passIndices = {false, false, true}}),
      interp(std::make_unique<zscript::Interp>()),
      mathHost(zscript::HostMath::make()),
      stdHost(zscript::HostStd::make()) {
  if (record.isObject()) {
    if (const Dynamic text = record.field("expression"); !text.isNull()) set_expression(text.toText());
    for (std::size_t i = 0; i < defaults.size(); ++i) {
      const std::string key = "default" + std::to_string(i);
      defaults[i] = record.hasField(key) ? num::parseFloat(record.field(key).toText()) : 0.0;
    }
    // Written straight to the field, since set_params would add or remove ports; the count is
    // checked against the real ports below.
    if (record.hasField("params")) _params = expressionSavedInt(record.field("params"));
    if (record.hasField("version")) version = expressionSavedInt(record.field("version"));
    set_tag(platform::dynamic::fromDynamic<std::optional<std::string>>(record.field("tag")));
  }
  // The ports are what a signal's index means: a saved count that disagrees with them gives way.
  const auto ports = static_cast<std::int32_t>(inputs.size()) - 1;
  // With four inputs built and "params" saved as 2, _params becomes 3, the number of ports before
  // "eval".
  if (_params != ports) {
    TRACE("ERROR: an Expression saved with " + std::to_string(_params) + " parameters has " + std::to_string(ports) +
          " parameter inputs; using " + std::to_string(ports));
    _params = ports;
  }
  set_status(expr);
  if (!inputs.empty()) inputs.back()->pinPostion = true;
  labelInputs();
  interp->limits().frameShare = true;
  auto& vars = interp->variables();
  // Must be counted before the handles below are taken, because the size of bound_ (14) is added
  // for them. With 3 names at the start the result is 17, and names from index 17 on count as the
  // script's. This relies on none of the bound names being there already.
  keptGlobals_ = vars.names().size() + bound_.size();
  bound_[0] = vars.handle("Math");
  bound_[1] = vars.handle("Std");
  // Parameter i takes the slots 2 + 2i and 3 + 2i, so B (i = 1) is in bound_[4] and b in
  // bound_[5]; run uses the same arithmetic.
  for (std::size_t i = 0; i < MAX_PARAMS; ++i) {
    bound_[2 + 2 * i] = vars.handle(kExpressionUpper[i]);
    bound_[3 + 2 * i] = vars.handle(kExpressionLower[i]);
  }
}

// Defined here because the header only declares Interp, and the unique_ptr needs the complete type
// to delete it.
Expression::~Expression() = default;

std::optional<std::string> Expression::set_expression(const std::optional<std::string>& text) {
  // A text can be megabytes: the log gets its start.
  const std::string logged = text ? zscript::shortened(*text, kLoggedText) : "null";
  TRACE("SET EXPR:" + logged);
  set_status(!text || text->empty() ? std::string("empty") : *text);
  // Stored before parsing, so a text that fails to parse is still what get_expression returns and
  // data saves.
  expr = text;
  if (!text) {
    TRACE("um, not going to bother compiling null...");
    program = nullptr;
    return text;
  }
  zscript::Parser parser;
  errorMessage.reset();
  try {
    const zscript::ExprPtr tree = parser.parseString(*text);
    // The stored program is what the binary form gives back, as a saved game would run it.
    program = zscript::Bytes::decode(zscript::Bytes::encode(tree));
  } catch (const zscript::ScriptError& e) {
    const std::string form = zscript::toString(e.error());
    TRACE("Unknown exception : " + form);
    errorMessage = "Unknown error:" + form;
  } catch (const std::exception& e) {
    TRACE(std::string("Error message : ") + e.what());
    errorMessage = e.what();
  }
  if (errorMessage && get_renderable()) displayErrors(errorMessage);
  TRACE("NEW EXPR:" + logged);
  return text;
}

// Returns the count in force, which after a refusal is the old one. Going from 4 to 2 with A, B,
// C, D, "eval" removes index 3 (D), then index 2 (C), and leaves A, B, "eval".
std::int32_t Expression::set_params(std::int32_t count) {
  if (count == _params) return _params;
  if (count < 1 || count > MAX_PARAMS || inputs.empty()) {
    TRACE("ERROR: refusing " + std::to_string(count) + " inputs for " + toString() + ": it takes 1 to " +
          std::to_string(MAX_PARAMS) + "; keeping " + std::to_string(_params));
    return _params;
  }
  inputs.back()->pinPostion = true;
  while (count < _params && inputs.size() >= 2) {
    removePortAt(true, inputs.size() - 2);  // the last parameter, with its links
    --_params;
  }
  _params = count;
  buildPorts(count + 1, 1);
  // Needed after the ports change: "eval" now sits at another index, and evaluate tells the inputs
  // apart by index alone.
  fixNames();
  redrawFace();
  return _params;
}

void Expression::fixNames() {
  dumpPortInfo();
  labelInputs();
}

void Expression::labelInputs() {
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const auto& port = inputs[i];
    // The test for the last input comes first: with two parameters, index 2 would otherwise be
    // labelled "C" instead of "eval".
    const std::string label = i + 1 == inputs.size() ? "eval" : i < inputNames.size() ? inputNames[i] : "";
    port->name = label;
    GraphHooks::editor().showPortLabel(*port, label, false);
    port->updateId(get_id(), static_cast<std::int32_t>(i));
    port->index = static_cast<std::int32_t>(i);
  }
}

void Expression::faceDrawn() { fixNames(); }

// --- signals ---

void Expression::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                          const SignalList& list) {
  // Each return ahead of evaluateOutputs calls endProfile first; a new early exit has to do the
  // same.
  Node::evaluate(entity, index, num, str, list);
  const auto last = static_cast<std::int32_t>(inputs.size()) - 1;
  if (!entity || index < 0 || index > last || index >= MAX_PARAMS + 1) {
    TRACE("ERROR: Expression signal " + std::string(entity ? "on no input " + std::to_string(index) : "without an entity") +
          " at " + toString() + "; skipped");
    endProfile();
    return;
  }
  // The first signal of an entity, "eval" included, creates its entry from the defaults, so
  // parameters that were never sent still have a value.
  Values& values = entryFor(states, entity, *this, [this] { return defaults; });
  if (index < last) {
    values[static_cast<std::size_t>(index)] = numberOf(num);
    endProfile();
    return;
  }
  // Reached when the text is null or no text has parsed yet. Setting the text again refreshes
  // errorMessage, but this signal ends here without output; a program gained now serves the next
  // "eval".
  if (!program) {
    TRACE("ERROR: null program found in Expression!");
    set_expression(expr);
    displayErrors(std::string("Invalid expression found"));
    endProfile();
    return;
  }
  if (frameSpent()) {
    endProfile();
    return;
  }
  const double result = run(values);
  evaluateOutputs(entity, 0, result, std::nullopt, nullptr);
}

// The budget is shared by the scripts of a frame, and run adds its own steps to it, so one costly
// block can make others skip.
bool Expression::frameSpent() {
  if (!zscript::FrameBudget::spent()) return false;
  if (!skipTraced_) {
    skipTraced_ = true;
    TRACE("ERROR: " + toString() + " skips its evaluations: the scripts of this frame spent their budget (" +
          std::to_string(zscript::FrameBudget::kSteps) + " steps or " +
          std::to_string(static_cast<int>(zscript::FrameBudget::kMilliseconds)) + " ms)");
  }
  return true;
}

void Expression::releaseScriptGlobals() {
  auto& vars = interp->variables();
  std::string released;
  // The list is taken before the loop, so removing a variable does not shift the indexes still to
  // be visited.
  const auto names = vars.names();
  for (std::size_t i = keptGlobals_; i < names.size(); ++i) {
    vars.remove(names[i]);
    released += (released.empty() ? "" : ", ") + names[i];
  }
  TRACE("ERROR: " + toString() + " released what its script kept: " + zscript::shortened(released, kLoggedText));
}

// Binds all six parameters whatever _params is, so a name without an input reads its default.
// Math, Std and the parameters are set again before each run, so an expression that assigns to one
// of them changes it for that run only.
double Expression::run(const Values& values) {
  auto& vars = interp->variables();
  vars.set(bound_[0], mathHost);
  vars.set(bound_[1], stdHost);
  for (std::size_t i = 0; i < values.size(); ++i) {
    vars.set(bound_[2 + 2 * i], values[i]);
    vars.set(bound_[3 + 2 * i], values[i]);
  }
  std::optional<std::string> failure;
  bool released = false;
  double result = 0;
  try {
    // A number is taken as it is and a text such as "2.5" is parsed to 2.5. Other results throw,
    // and the last handler below turns that into an ordinary failure.
    const Dynamic value = interp->execute(program);
    if (value.isNumber())
      result = value.toNumber();
    else if (const std::string* text = value.textPtr())
      result = num::parseFloat(*text);
    else
      throw std::runtime_error("the result " + value.toText() + " is no number");
  } catch (const zscript::LimitError& e) {
    failure = zscript::toString(e.error());
    // Only this kind of limit makes the script's globals go; after other failures they stay for
    // the next run.
    released = dynamic_cast<const zscript::HeldLimitError*>(&e) != nullptr;
  } catch (const zscript::ScriptError& e) {
    failure = zscript::toString(e.error());
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // Placed after the handlers so that a run that failed or was cut off is charged to the frame as
  // well.
  zscript::FrameBudget::spend(interp->stepsUsed());
  if (released) releaseScriptGlobals();
  if (failure) {
    platform::dynamic::requestCollection();  // a run cut off may leave cycles behind
    errorMessage = "Unknown error:" + zscript::shortened(*failure, kLoggedText);
    displayErrors(errorMessage);
    TRACE("ERROR:" + *errorMessage);
    return 0;
  }
  // NaN becomes 0 in every version, before the conversion to a whole number. A result of 3.5
  // leaves as 3 with version 1 and as 3.5 otherwise.
  if (std::isnan(result)) return 0;
  return version == 1 ? static_cast<double>(num::toInt(result)) : result;
}

// --- state ---

void Expression::onDespawn(const EntityPtr& entity) {
  if (const auto found = states.find(entity); found != states.end()) states.erase(found);
}

void Expression::reset(bool flag) {
  Node::reset(flag);
  skipTraced_ = false;
  // Expired entries must go first: the loop below uses the locked entity without a null check.
  // Entities that may not reset keep their values, and variables the script assigned are not
  // cleared here.
  std::erase_if(states, [](const auto& entry) { return entry.first.expired(); });
  for (auto& [weak, values] : states)
    if (const auto entity = weak.lock(); entity->get_canReset()) values = defaults;
}

void Expression::resetEntity(const EntityPtr& entity) {
  // Only an existing entry is rewritten; an entity without one gets the defaults at its first
  // signal.
  if (const auto found = entity ? states.find(entity) : states.end(); found != states.end()) found->second = defaults;
}

Dynamic Expression::data(Dynamic record) {
  if (!record.isObject()) record = Dynamic::object();
  // A null text is saved as null, which the constructor skips when loading, so null and empty stay
  // distinct.
  record.setField("expression", expr ? Dynamic(*expr) : Dynamic());
  for (std::size_t i = 0; i < defaults.size(); ++i) record.setField("default" + std::to_string(i), defaults[i]);
  record.setField("params", _params);
  record.setField("version", version);
  record.setField("tag", _tag ? Dynamic(*_tag) : Dynamic());
  return Node::data(record);
}

const NodePropertyTable& Expression::properties() const {
  // Built once and shared by all Expression blocks, so the accessors take the block as an argument
  // and capture only the index.
  static const NodePropertyTable table = [] {
    PropertyTable<Expression> t(Node::baseProperties());
    t.accessor("expression", &Expression::get_expression, &Expression::set_expression)
        .accessor("params", &Expression::get_params, &Expression::set_params)
        .member("version", &Expression::version);
    // "default0" is the start value of A and "default5" that of F. A change reaches entities that
    // already have an entry only when they are reset.
    for (std::size_t i = 0; i < MAX_PARAMS; ++i)
      t.accessor(
          "default" + std::to_string(i), [i](Expression& e) { return e.defaults[i]; },
          [i](Expression& e, double v) { e.defaults[i] = v; });
    return NodePropertyTable(t);
  }();
  return table;
}

}  // namespace logic::logic
