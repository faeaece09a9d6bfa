// The "Math" and "Std" objects expressions reach: their exact members, what they compute, and that they are
// read-only.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/zscript/HostMath.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/system/Random.hpp"

using platform::Dynamic;
using platform::dynamic::ValueError;

namespace {

// Reads the member as a function value first and then calls it, the way a value taken from the
// object would be used. The check does not stop the test, so its message names the member even if
// the call then fails.
Dynamic call(const Dynamic& host, const char* name, std::vector<Dynamic> args) {
  Dynamic fn = host.member(name);
  EXPECT_TRUE(fn.isFunction()) << name;
  return fn.call(args);
}

TEST(HostMath, ExactlyTheMembersExpressionsUse) {
  // Built directly and not through make(), because memberNames belongs to the class and not to
  // Dynamic. The comparison covers the order of the names as well.
  auto math = std::make_shared<zscript::HostMath>();
  auto std_ = std::make_shared<zscript::HostStd>();
  EXPECT_EQ(math->memberNames(),
            (std::vector<std::string>{"floor", "ceil", "round", "ffloor", "fceil", "fround", "random", "sqrt", "sin",
                                      "cos", "tan", "asin", "acos", "atan", "atan2", "exp", "log", "pow", "abs", "min",
                                      "max", "isNaN", "isFinite", "PI", "NaN", "POSITIVE_INFINITY",
                                      "NEGATIVE_INFINITY"}));
  EXPECT_EQ(std_->memberNames(),
            (std::vector<std::string>{"is", "instance", "string", "int", "parseInt", "parseFloat", "random"}));
  // An unknown name reads as null and does not throw, which is why the writing test below can look
  // for newField afterwards.
  EXPECT_TRUE(Dynamic::host(math).member("Math").isNull());
  EXPECT_TRUE(Dynamic::host(std_).member("toString").isNull());
  EXPECT_EQ(Dynamic::host(math).toText(), "Math");
}

// Halves round towards positive infinity: 2.5 gives 3, -2.5 gives -2 and -0.5 gives 0. The plain
// rounding methods answer with an Int, their ffloor, fceil and fround counterparts with a Float.
// Where no number can be read, parseInt gives null but parseFloat gives NaN.
TEST(HostMath, MembersCompute) {
  Dynamic math = zscript::HostMath::make(), std_ = zscript::HostStd::make();
  const double nan = std::nan("");
  struct Case {
    // Points at the locals above, which outlive the table.
    const Dynamic* host;
    const char* member;
    std::vector<Dynamic> args;
    Dynamic expected;  // compared by kind and value; NaN matches NaN
  } cases[] = {
      {&math, "floor", {-2.5}, -3},
      {&math, "ceil", {2.1}, 3},
      {&math, "round", {2.5}, 3},
      {&math, "round", {-2.5}, -2},
      {&math, "round", {-0.5}, 0},
      {&math, "ffloor", {2.7}, 2.0},
      {&math, "fceil", {-2.7}, -2.0},
      {&math, "fround", {1.5}, 2.0},
      {&math, "sqrt", {"9"}, 3.0},
      {&math, "atan2", {1, 1}, M_PI / 4},
      {&math, "pow", {2, 10}, 1024.0},
      {&math, "abs", {-3}, 3.0},
      {&math, "min", {1, nan}, nan},
      {&math, "max", {1, 2.5}, 2.5},
      {&math, "isNaN", {nan}, true},
      {&math, "isFinite", {INFINITY}, false},
      {&math, "log", {}, -INFINITY},  // a missing argument is null, whose number is 0
      {&std_, "string", {Dynamic::list({1, "a", 1.5})}, "[1,a,1.5]"},
      {&std_, "int", {-2.7}, -2},
      {&std_, "parseInt", {"  12px"}, 12},
      {&std_, "parseInt", {"0x1F"}, 31},
      {&std_, "parseInt", {"px"}, Dynamic()},
      {&std_, "parseFloat", {"1.5e2x"}, 150.0},
      {&std_, "parseFloat", {"abc"}, nan},
      {&std_, "random", {1}, 0},
      {&std_, "random", {-4}, 0},
      {&std_, "is", {math, zscript::HostMath::make()}, true},
      {&std_, "is", {1, math}, false},
      {&std_, "instance", {math, std_}, Dynamic()},
  };
  for (const auto& c : cases) {
    Dynamic got = call(*c.host, c.member, c.args);
    // Labels the case with its arguments, as in floor[-2.5].
    std::string what = std::string(c.member) + Dynamic::list(c.args).toText();
    // The kind is checked on its own so that an Int 2 is not accepted where a Float 2.0 is due.
    EXPECT_EQ(got.kind(), c.expected.kind()) << what << " gave " << got.toText();
    // NaN is unequal to itself and needs a test of its own.
    if (c.expected.isFloat() && std::isnan(c.expected.asFloat()))
      EXPECT_TRUE(std::isnan(got.asFloat())) << what;
    else if (c.expected.isFloat())
      EXPECT_DOUBLE_EQ(got.asFloat(), c.expected.asFloat()) << what;
    else
      EXPECT_EQ(got, c.expected) << what << " gave " << got.toText();
  }
  EXPECT_DOUBLE_EQ(math.member("PI").asFloat(), M_PI);
  EXPECT_TRUE(std::isnan(math.member("NaN").asFloat()));
  EXPECT_EQ(math.member("NEGATIVE_INFINITY").asFloat(), -INFINITY);

  // A fixed seed makes the hundred draws repeatable. Both ranges leave out their upper end:
  // Math.random stays below 1, and Std.random(3) gives 0, 1 or 2.
  platform::system::Random::seed(7);
  for (int i = 0; i < 100; ++i) {
    double r = call(math, "random", {}).asFloat();
    EXPECT_TRUE(r >= 0 && r < 1) << r;
    std::int32_t n = call(std_, "random", {3}).asInt();
    EXPECT_TRUE(n >= 0 && n < 3) << n;
  }
}

TEST(HostMath, WritesAreRefusedAndChangeNothing) {
  Dynamic math = zscript::HostMath::make(), std_ = zscript::HostStd::make();
  // Covers a constant, a method, a name that does not exist yet and a method of the other object.
  for (const auto& [host, name] : std::vector<std::pair<Dynamic, std::string>>{
           {math, "PI"}, {math, "floor"}, {math, "newField"}, {std_, "string"}}) {
    try {
      host.setMember(name, 3);
      // Reached when the write was accepted without an exception.
      ADD_FAILURE() << name << " was written";
    } catch (const ValueError& e) {
      EXPECT_EQ(std::string(e.what()), "Invalid field:" + name);
    }
  }
  // The refusals must also have come before any change, so the old values are read once more.
  EXPECT_DOUBLE_EQ(math.member("PI").asFloat(), M_PI);
  EXPECT_EQ(call(math, "floor", {1.5}), Dynamic(1));
  EXPECT_TRUE(math.member("newField").isNull());
}

TEST(HostMath, MethodsCalledInPlaceAnswerAsTheirFunctionValues) {
  Dynamic math = zscript::HostMath::make(), std_ = zscript::HostStd::make();
  // The sets run from no arguments over texts and null to very large numbers, and they include
  // host objects for the members that compare types.
  const std::vector<std::vector<Dynamic>> argumentSets{
      {}, {2.5}, {-0.5, 3}, {"7x", 1}, {Dynamic()}, {1e300, -1e300}, {math, math}, {math, std_}};
  for (const Dynamic& host : {math, std_}) {
    auto* object = host.asHostObject();
    // The cast relies on both objects in this loop being FixedHost, which supplies the names.
    for (const std::string& name : static_cast<zscript::FixedHost*>(object)->memberNames()) {
      Dynamic member = host.member(name);
      int number = object->methodNumber(name);
      // A number of 0 or more must go together with a function value; constants such as PI answer
      // -1.
      EXPECT_EQ(number >= 0, member.isFunction()) << name;
      // Constants cannot be called, and random draws a new number on each call, so its two answers
      // could differ.
      if (number < 0 || name == "random") continue;
      for (const auto& args : argumentSets) {
        Dynamic inPlace = object->callMethod(number, args.data(), args.size());
        Dynamic viaValue = member.call(args);
        EXPECT_EQ(inPlace.kind(), viaValue.kind()) << name;
        // The texts are compared instead of the values because some of these calls give NaN.
        EXPECT_EQ(inPlace.toText(), viaValue.toText()) << name;
      }
    }
  }
  EXPECT_EQ(math.asHostObject()->methodNumber("PI"), -1);
  EXPECT_EQ(math.asHostObject()->methodNumber("nothing"), -1);
}

}  // namespace
