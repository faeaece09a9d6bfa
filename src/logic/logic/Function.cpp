/*
 * Turns the number of an incoming signal into a whole number by the function its mode names and
 * sends it on output 0. The mode is a text: set_mode checks it against the list, and apply
 * compares it with the names again at each signal. Changing the mode leaves the status as it was,
 * so the constructor calls updateStatus once the saved mode is restored.
 */
#include "logic/logic/Function.hpp"

#include <algorithm>
#include <cmath>

#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

REGISTER_NODE("logic.logic.Function", logic::logic::Function)

namespace logic::logic {

namespace {

// Degrees to radians as saved graphs have always computed it: six significant digits, so that 90 degrees
// gives 99, not 100.
constexpr double kFunctionDegrees = 0.0174533;

}  // namespace

const std::string Function::FUNCTION_SIN = "Sine";
const std::string Function::FUNCTION_ASIN = "Arc Sine";
const std::string Function::FUNCTION_COS = "Cosine";
const std::string Function::FUNCTION_ACOS = "Arc Cosine";
const std::string Function::FUNCTION_TAN = "Tangent";
const std::string Function::FUNCTION_ATAN = "Arc Tangent";
const std::string Function::FUNCTION_ABS = "Absolute Value";
// Must stay below the names: statics of one file are initialised in the order of their definition,
// and a list placed first would copy strings not yet constructed.
const std::vector<std::string> Function::modes = {FUNCTION_SIN, FUNCTION_ASIN, FUNCTION_COS, FUNCTION_ACOS,
                                                  FUNCTION_TAN, FUNCTION_ATAN, FUNCTION_ABS};

Function::Function(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Function", .iconName = "function.png", .inputCount = 1, .outputCount = 1,
                     .inputNames = {"input"}, .outputNames = {"result"}, .passIndices = {true}}),
      _mode(FUNCTION_SIN) {
  serializable(record, {"mode"});
  updateStatus();
}

std::string Function::set_mode(const std::string& mode) {
  if (std::find(modes.begin(), modes.end(), mode) == modes.end())
    TRACE("[Function.mode] bad mode set:" + mode);
  else
    _mode = mode;
  // Returned even when refused, so the result does not tell which mode is in use.
  return mode;
}

void Function::updateStatus() { set_status(_mode); }

std::int32_t Function::apply(const std::string& mode, double x) {
  using platform::system::num::toInt;
  // The arc functions take the remainder by 100, so their argument always lies inside their domain.
  const double m = std::fmod(x, 100.0);
  if (mode == FUNCTION_SIN) return toInt(std::sin(x * kFunctionDegrees) * 100);
  // The factor lies slightly above the true one and toInt truncates: the sine of 30 gives 50, but
  // the cosine of 60 comes to 49.99996 and gives 49.
  if (mode == FUNCTION_COS) return toInt(std::cos(x * kFunctionDegrees) * 100);
  if (mode == FUNCTION_TAN) return toInt(std::tan(x * kFunctionDegrees) * 100);
  // fmod keeps the sign and drops whole hundreds: 50 and 150 both give 52, -50 gives -52, and 100
  // gives 0.
  if (mode == FUNCTION_ASIN) return toInt(std::asin(m / 100) * 100);
  if (mode == FUNCTION_ACOS) return toInt(std::acos(m / 100) * 100);
  if (mode == FUNCTION_ATAN) return toInt(std::atan(m / 100) * 100);
  if (mode == FUNCTION_ABS) return toInt(std::abs(x));
  return 0;
}

void Function::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                        const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  evaluateOutputs(entity, index, static_cast<double>(apply(_mode, numberOf(num))), std::nullopt, nullptr);
}

const NodePropertyTable& Function::properties() const {
  static const NodePropertyTable table =
      PropertyTable<Function>(Node::baseProperties()).accessor("mode", &Function::get_mode, &Function::set_mode);
  return table;
}

}  // namespace logic::logic
