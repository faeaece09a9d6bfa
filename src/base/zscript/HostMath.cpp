/*
 * Fills the member tables of the two host objects in their constructors and answers lookups from
 * them. Each add appends one row, and a row's index serves as its method number: methodNumber
 * hands it out and callMethod takes it back, so rows must stay where they are once a number is
 * out. The macros turn an expression over x and y into a plain function on the argument array.
 * Missing arguments go through number or value, so no method reads past the array.
 */
#include "base/zscript/HostMath.hpp"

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
// Host functions take null for a missing argument; numbers are taken by their number value.
double number(const Dynamic* args, std::size_t count, std::size_t i) { return i < count ? args[i].toNumber() : 0.0; }
// The shared static null gives the returned reference something to point at after the call ends.
const Dynamic& value(const Dynamic* args, std::size_t count, std::size_t i) {
  static const Dynamic none;
  return i < count ? args[i] : none;
}

// Both sides must be host objects, so null or a plain number is of no type, not even its own.
bool sameHostType(const Dynamic& v, const Dynamic& type) {
  auto* of = v.asHostObject();
  auto* t = type.asHostObject();
  return of && t && of->typeName() == t->typeName();
}
}  // namespace

// The one-argument and two-argument methods over numbers, written once each.
#define ZS_UNARY(expr) [](const Dynamic* a, std::size_t n) { double x = number(a, n, 0); return Dynamic(expr); }
// A missing argument reads as 0.0: pow with 2 alone computes 2 to the power 0 and gives 1. The
// lambdas capture nothing, which lets them convert to the function pointer Method.
#define ZS_BINARY(expr)                                            \
  [](const Dynamic* a, std::size_t n) {                            \
    double x = number(a, n, 0), y = number(a, n, 1);               \
    return Dynamic(expr);                                          \
  }

void FixedHost::add(std::string name, Dynamic value) { members_.push_back({std::move(name), std::move(value)}); }

// The wrapper holds the function pointer and not the host, so a method read as a value still works
// after its host is gone.
void FixedHost::add(std::string name, Method method) {
  Dynamic fn = Dynamic::function([method](const std::vector<Dynamic>& args) { return method(args.data(), args.size()); });
  members_.push_back({std::move(name), std::move(fn), method});
}

// An unknown name reads as null instead of throwing.
Dynamic FixedHost::getMember(std::string_view name) const {
  for (const Member& m : members_)
    if (m.name == name) return m.value;
  return Dynamic();
}

// Constants have no method and give -1 like unknown names do: "ceil" in Math is 1, "PI" is -1.
int FixedHost::methodNumber(std::string_view name) const {
  for (std::size_t i = 0; i < members_.size(); ++i)
    if (members_[i].method && members_[i].name == name) return static_cast<int>(i);
  return -1;
}

Dynamic FixedHost::callMethod(int number, const Dynamic* args, std::size_t count) {
  // The range test comes before the indexing, so the -1 of a failed methodNumber gives null here.
  if (number < 0 || static_cast<std::size_t>(number) >= members_.size() || !members_[number].method) return Dynamic();
  return members_[static_cast<std::size_t>(number)].method(args, count);
}

std::vector<std::string> FixedHost::memberNames() const {
  std::vector<std::string> out;
  for (const Member& m : members_) out.push_back(m.name);
  return out;
}

HostMath::HostMath() : FixedHost("Math") {
  add("floor", ZS_UNARY(num::toInt(std::floor(x))));
  add("ceil", ZS_UNARY(num::toInt(std::ceil(x))));
  // Halves round up: -0.5 gives 0 and 2.5 gives 3.
  add("round", ZS_UNARY(num::toInt(std::floor(x + 0.5))));
  // These three skip num::toInt, so the result stays a double.
  add("ffloor", ZS_UNARY(std::floor(x)));
  add("fceil", ZS_UNARY(std::ceil(x)));
  add("fround", ZS_UNARY(std::floor(x + 0.5)));
  add("random", [](const Dynamic*, std::size_t) { return Dynamic(platform::system::Random::random()); });
  // Arguments outside a function's domain do not throw: sqrt of -1 gives NaN.
  add("sqrt", ZS_UNARY(std::sqrt(x)));
  add("sin", ZS_UNARY(std::sin(x)));
  add("cos", ZS_UNARY(std::cos(x)));
  add("tan", ZS_UNARY(std::tan(x)));
  add("asin", ZS_UNARY(std::asin(x)));
  add("acos", ZS_UNARY(std::acos(x)));
  add("atan", ZS_UNARY(std::atan(x)));
  // The script's first argument is the vertical coordinate: atan2(1, 0) is half of pi.
  add("atan2", ZS_BINARY(std::atan2(x, y)));
  add("exp", ZS_UNARY(std::exp(x)));
  add("log", ZS_UNARY(std::log(x)));
  add("pow", ZS_BINARY(std::pow(x, y)));
  add("abs", ZS_UNARY(std::fabs(x)));
  // NaN on either side gives NaN, which std::min and std::max would not.
  add("min", ZS_BINARY(std::isnan(x) || std::isnan(y) ? NAN : (x < y ? x : y)));
  add("max", ZS_BINARY(std::isnan(x) || std::isnan(y) ? NAN : (x > y ? x : y)));
  add("isNaN", ZS_UNARY(static_cast<bool>(std::isnan(x))));
  add("isFinite", ZS_UNARY(static_cast<bool>(std::isfinite(x))));
  add("PI", Dynamic(std::numbers::pi));
  add("NaN", Dynamic(std::numeric_limits<double>::quiet_NaN()));
  add("POSITIVE_INFINITY", Dynamic(std::numeric_limits<double>::infinity()));
  add("NEGATIVE_INFINITY", Dynamic(-std::numeric_limits<double>::infinity()));
}

Dynamic HostMath::make() { return Dynamic::host(std::make_shared<HostMath>()); }

HostStd::HostStd() : FixedHost("Std") {
  add("is", [](const Dynamic* a, std::size_t n) { return Dynamic(sameHostType(value(a, n, 0), value(a, n, 1))); });
  add("instance", [](const Dynamic* a, std::size_t n) {
    return sameHostType(value(a, n, 0), value(a, n, 1)) ? value(a, n, 0) : Dynamic();
  });
  add("string", [](const Dynamic* a, std::size_t n) { return Dynamic(value(a, n, 0).toScriptText()); });
  add("int", ZS_UNARY(num::toInt(x)));
  // No digits give null, as a caller can tell from a parsed 0.
  add("parseInt", [](const Dynamic* a, std::size_t n) {
    const Dynamic& text = value(a, n, 0);
    if (text.isNull()) return Dynamic();
    auto parsed = num::parseInt(text.toScriptText());
    return parsed ? Dynamic(*parsed) : Dynamic();
  });
  add("parseFloat", [](const Dynamic* a, std::size_t n) {
    // Unlike parseInt, null gives NaN here, so the result is a number either way.
    const Dynamic& text = value(a, n, 0);
    return Dynamic(text.isNull() ? std::numeric_limits<double>::quiet_NaN() : num::parseFloat(text.toScriptText()));
  });
  add("random", [](const Dynamic* a, std::size_t n) {
    return Dynamic(platform::system::Random::randomInt(value(a, n, 0).toInt()));
  });
}

#undef ZS_UNARY
#undef ZS_BINARY

Dynamic HostStd::make() { return Dynamic::host(std::make_shared<HostStd>()); }

}  // namespace zscript
