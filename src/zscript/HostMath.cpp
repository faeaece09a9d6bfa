/*
 * Builds the Math and Std objects as tables of named constants and callable values, which
 * getMember() looks up by name. Most entries are small lambdas wrapped by unary() or binary(),
 * which turn the script's arguments into doubles and the result back into a Dynamic. Entries that
 * need the raw argument, such as the type tests and the parsers, use value() instead. Both tables
 * are filled in the constructors, and make() wraps a new object for the script.
 */
#include "zscript/HostMath.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include "platform/system/Num.hpp"
#include "platform/system/Random.hpp"

namespace zscript {

using platform::Dynamic;
namespace num = platform::system::num;

namespace {
using Args = std::vector<Dynamic>;

// Host functions take null for a missing argument; numbers are taken by their number value.
double number(const Args& args, std::size_t i) { return i < args.size() ? args[i].toNumber() : 0.0; }
// Returns a reference, so the null for a missing argument is a static that outlives the call. A
// reference to a present argument is good only while args lives.
const Dynamic& value(const Args& args, std::size_t i) {
  static const Dynamic none;
  return i < args.size() ? args[i] : none;
}

template <class F>
Dynamic unary(F f) {
  // The lambda keeps its own copy of f, since the function value outlives this call. The return
  // type of f picks the kind of Dynamic made: integer, float or bool. A missing argument counts as
  // 0, so cos() gives 1, and extra arguments are ignored.
  return Dynamic::function([f](const Args& args) { return Dynamic(f(number(args, 0))); });
}

template <class F>
Dynamic binary(F f) {
  return Dynamic::function([f](const Args& args) { return Dynamic(f(number(args, 0), number(args, 1))); });
}

// Compares type names, not object identity, so two separate hosts with equal names match. If
// either side is not a host object the answer is false, which makes a number or a text fail every
// type test.
bool sameHostType(const Dynamic& v, const Dynamic& type) {
  auto* of = v.asHostObject();
  auto* t = type.asHostObject();
  return of && t && of->typeName() == t->typeName();
}
}  // namespace

// A linear search in table order: the first entry of a name wins, and an unknown name reads as
// null instead of throwing.
Dynamic FixedHost::getMember(std::string_view name) const {
  for (const auto& [member, v] : members_)
    if (member == name) return v;
  return Dynamic();
}

std::vector<std::string> FixedHost::memberNames() const {
  std::vector<std::string> out;
  for (const auto& member : members_) out.push_back(member.first);
  return out;
}

HostMath::HostMath() : FixedHost("Math") {
  // The plain names convert to an integer, while the f-names below keep the double and so also
  // hold results beyond the integer range.
  add("floor", unary([](double x) { return num::toInt(std::floor(x)); }));
  add("ceil", unary([](double x) { return num::toInt(std::ceil(x)); }));
  // Halves round up: -0.5 gives 0 and 2.5 gives 3.
  add("round", unary([](double x) { return num::toInt(std::floor(x + 0.5)); }));
  add("ffloor", unary([](double x) { return std::floor(x); }));
  add("fceil", unary([](double x) { return std::ceil(x); }));
  add("fround", unary([](double x) { return std::floor(x + 0.5); }));
  add("random", Dynamic::function([](const Args&) { return Dynamic(platform::system::Random::random()); }));
  // Arguments outside a function's domain raise no script error: sqrt(-1) and asin(2) give NaN.
  add("sqrt", unary([](double x) { return std::sqrt(x); }));
  add("sin", unary([](double x) { return std::sin(x); }));
  add("cos", unary([](double x) { return std::cos(x); }));
  add("tan", unary([](double x) { return std::tan(x); }));
  add("asin", unary([](double x) { return std::asin(x); }));
  add("acos", unary([](double x) { return std::acos(x); }));
  add("atan", unary([](double x) { return std::atan(x); }));
  // The vertical part comes first, as in the C library: atan2(1, 0) is half of pi.
  add("atan2", binary([](double y, double x) { return std::atan2(y, x); }));
  add("exp", unary([](double x) { return std::exp(x); }));
  add("log", unary([](double x) { return std::log(x); }));
  add("pow", binary([](double x, double y) { return std::pow(x, y); }));
  // Works on the double value, so the result is a double even for an integer argument.
  add("abs", unary([](double x) { return std::fabs(x); }));
  // NaN on either side gives NaN, which std::min and std::max would not.
  add("min", binary([](double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : (a < b ? a : b); }));
  add("max", binary([](double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : (a > b ? a : b); }));
  add("isNaN", unary([](double x) { return static_cast<bool>(std::isnan(x)); }));
  add("isFinite", unary([](double x) { return static_cast<bool>(std::isfinite(x)); }));
  add("PI", Dynamic(std::numbers::pi));
  add("NaN", Dynamic(std::numeric_limits<double>::quiet_NaN()));
  add("POSITIVE_INFINITY", Dynamic(std::numeric_limits<double>::infinity()));
  add("NEGATIVE_INFINITY", Dynamic(-std::numeric_limits<double>::infinity()));
}

Dynamic HostMath::make() { return Dynamic::host(std::make_shared<HostMath>()); }

// Type tests and parsers read the raw argument, because a conversion to double would lose the host
// object or the text.
HostStd::HostStd() : FixedHost("Std") {
  add("is", Dynamic::function([](const Args& args) { return Dynamic(sameHostType(value(args, 0), value(args, 1))); }));
  add("instance", Dynamic::function([](const Args& args) {
        // Hands back the value itself when the types match and null otherwise, so a script can
        // test and use it in one step.
        return sameHostType(value(args, 0), value(args, 1)) ? value(args, 0) : Dynamic();
      }));
  add("string", Dynamic::function([](const Args& args) { return Dynamic(value(args, 0).toScriptText()); }));
  add("int", unary([](double x) { return num::toInt(x); }));
  // No digits give null, as a caller can tell from a parsed 0.
  add("parseInt", Dynamic::function([](const Args& args) {
        const Dynamic& text = value(args, 0);
        if (text.isNull()) return Dynamic();
        auto parsed = num::parseInt(text.toScriptText());
        return parsed ? Dynamic(*parsed) : Dynamic();
      }));
  // Null gives NaN here, where parseInt above gives null, so the result is a float in both cases.
  add("parseFloat", Dynamic::function([](const Args& args) {
        const Dynamic& text = value(args, 0);
        return Dynamic(text.isNull() ? std::numeric_limits<double>::quiet_NaN() : num::parseFloat(text.toScriptText()));
      }));
  add("random", Dynamic::function([](const Args& args) {
        return Dynamic(platform::system::Random::randomInt(value(args, 0).toInt()));
      }));
}

// Each call builds a new object with its own table.
Dynamic HostStd::make() { return Dynamic::host(std::make_shared<HostStd>()); }

}  // namespace zscript
