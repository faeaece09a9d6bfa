// What scripts spend: built-in methods charge the items and bytes they touch, a run and the globals are held to
// their byte limits, and runs that share the logic frame stop when its share is spent, by steps or by the clock.
#include "base/zscript/Budget.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/zscript/Interp.hpp"
#include "base/zscript/Parser.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/system/Clock.hpp"

namespace zscript {
namespace budget_test {

using platform::Dynamic;

Dynamic run(Interp& interp, const std::string& source) { return interp.execute(Parser().parseString(source)); }

// The failure's text, or "" when the run ends well.
std::string failure(Interp& interp, const std::string& source) {
  try {
    run(interp, source);
  } catch (const ScriptError& e) {
    return toString(e.error());
  }
  return "";
}

// n, n-1, ... 1: the list a sort has to reorder completely.
Dynamic countdown(std::size_t n) {
  platform::dynamic::DynamicList items;
  for (std::size_t i = 0; i < n; ++i) items.emplace_back(static_cast<std::int32_t>(n - i));
  return Dynamic::list(std::move(items));
}

TEST(BudgetCharges, BuiltInMethodsChargeTheItemsAndBytesTheyTouch) {
  constexpr std::int64_t n = 1024;  // a list of n items; bit_width(n) = 11
  constexpr std::int64_t bytes = 16384;  // a text of this many bytes: 1024 units of text work
  struct Case {
    const char* call;
    std::int64_t least;
    std::int64_t most;
  };
  const Case cases[] = {
      {"a.pop()", 0, 0},
      {"a.push(1)", 0, 0},
      {"a.copy()", n, n},
      {"a.concat(a)", 2 * n, 2 * n},
      {"a.indexOf(-1)", n, n},
      {"a.lastIndexOf(-1)", n, n},
      {"a.slice(0)", n, n},
      {"a.reverse()", n, n},
      {"a.shift()", n, n},
      {"a.unshift(0)", n, n},
      {"a.insert(0, 0)", n, n},
      {"a.remove(-1)", n, n},
      {"a.splice(0, 1)", n, n},
      {"a.map(f)", 2 * n, 2 * n},     // the items and one per call of f
      {"a.filter(f)", 2 * n, 2 * n},
      {"a.join('')", n, n + 3000 / 16},  // the items, then the text made
      {"a.sort(f)", 11 * n, 11 * n + 11 * n},  // n log n up front, then one per comparison
      {"t.indexOf('y')", bytes / 16, bytes / 16 + 1},
      {"t.toUpperCase()", bytes / 16, bytes / 16},
      {"t.split('')", bytes / 16 + bytes, bytes / 16 + bytes},  // the text read, an item per character
      {"t.charAt(0)", 0, 0},
      {"t.charAt(1000)", 250, 250},  // read up to the character
  };
  const Dynamic identity = Dynamic::function([](const std::vector<Dynamic>& args) {
    return args.size() == 2 ? Dynamic(args[0].toInt() - args[1].toInt()) : args.at(0);
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    Interp interp;
    interp.variables().set("a", countdown(n));
    interp.variables().set("t", std::string(bytes, 'x'));
    interp.variables().set("f", identity);
    // The base reads the same variable, since reading a text into a register copies it.
    run(interp, std::string(c.call, 1) + ".length");
    const std::int64_t base = interp.stepsUsed();
    run(interp, c.call);
    EXPECT_GE(interp.stepsUsed() - base, c.least);
    EXPECT_LE(interp.stepsUsed() - base, c.most + 1);  // the call itself may be a step
  }
}

TEST(BudgetCharges, ASortTooLargeForTheBudgetStopsBeforeComparingAnything) {
  Interp interp;
  int comparisons = 0;
  interp.variables().set("a", countdown(100'000));
  interp.variables().set("f", Dynamic::function([&](const std::vector<Dynamic>&) {
    ++comparisons;
    return Dynamic(0);
  }));
  EXPECT_EQ(failure(interp, "a.sort(f)"), "ECustom(Step limit reached: more than 1000000 loop rounds and calls in one run)");
  EXPECT_EQ(comparisons, 0);
  EXPECT_EQ(interp.variables().get("a").at(0).toInt(), 100'000);
}

TEST(BudgetCharges, ARunStartedInsideAnotherSpendsTheOuterRunsSteps) {
  Interp interp;
  interp.limits().maxSteps = 1000;
  const ExprPtr inner = Parser().parseString("var i = 0; while (i < 600) i++; 0");
  interp.variables().set("nested", Dynamic::function([&](const std::vector<Dynamic>&) { return interp.execute(inner); }));
  EXPECT_NO_THROW(run(interp, "nested()"));
  EXPECT_THROW(run(interp, "nested(); nested()"), LimitError);
}

TEST(BudgetBytes, ARunStopsAtTheBytesItMakes) {
  const std::string make1MiB = "var s = 'x'; while (s.length < 1048576) s += s; ";
  struct Case {
    std::string source;
  };
  const Case cases[] = {
      {make1MiB + "var a = []; while (true) a.push(s)"},
      {make1MiB + "var a = []; while (true) a.insert(0, s)"},
      {"var a = []; var i = 0; while (true) { a[i] = 'x'; i = i + 100000; }"},
      {make1MiB + "var a = []; while (true) a.push(s.substr(1))"},
      {make1MiB + "var a = []; while (true) a.push(s.toUpperCase())"},
      {"var a = [0]; while (a.length < 65536) a = a.concat(a); var b = []; while (true) b.push(a.copy())"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    InterpLimits limits;
    limits.maxRunBytes = 8u << 20;
    limits.maxSteps = 100'000'000;
    Interp interp(limits);
    EXPECT_EQ(failure(interp, c.source), "ECustom(Memory limit reached: a run may make 8 MiB of values)");
    // The next run starts afresh.
    EXPECT_EQ(failure(interp, make1MiB + "s.length"), "");
  }
}

TEST(BudgetBytes, WhatTheGlobalsHoldIsMeasuredNowAndThenAgainstItsLimit) {
  InterpLimits limits;
  limits.maxHeldBytes = 4u << 20;
  Interp interp(limits);
  // Temporaries made and dropped run after run are never held against the globals.
  for (int i = 0; i < 64; ++i)
    ASSERT_EQ(failure(interp, "var t = 'x'; while (t.length < 262144) t += t; t.length"), "") << i;
  // Nodes reached twice or in a cycle count once: 3 MiB held through three names.
  ASSERT_EQ(failure(interp, "s = 'x'; while (s.length < 65536) s += s; g = []; g.push(g); h = g; 0"), "");
  for (int i = 0; i < 8; ++i)
    ASSERT_EQ(failure(interp, "g.push(s); g.push(s); g.push(s); g.push(s); g.push(s); g.push(s); 0"), "") << i;
  ASSERT_EQ(failure(interp, "var t = 'x'; while (t.length < 1048576) t += t; 0"), "");
  // Growing on, the globals pass the limit within a quarter of it.
  std::string text;
  int runs = 0;
  while (text.empty() && runs < 8) {
    ++runs;
    try {
      run(interp, "var i = 0; while (i < 16) { g.push(s); i++; } g.length");
    } catch (const HeldLimitError& e) {
      text = toString(e.error());
    }
  }
  EXPECT_EQ(text, "ECustom(Memory limit reached: the globals may hold 4 MiB)");
  EXPECT_LE(runs, 3);
}

class FrameShare : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::system::Clock::setManual(true);
    limits.frameShare = true;
    limits.maxSteps = 10 * FrameBudget::kSteps;
    FrameBudget::begin();
  }
  InterpLimits limits;
};

TEST_F(FrameShare, RunsStopWhenTheFramesStepsAreSpentUntilTheNextFrame) {
  Interp interp(limits);
  EXPECT_EQ(failure(interp, "var i = 0; while (i < 500000) i++; i"), "");
  FrameBudget::spend(interp.stepsUsed());
  EXPECT_FALSE(FrameBudget::spent());
  EXPECT_EQ(failure(interp, "while (true) 0").rfind("ECustom(Frame budget spent", 0), 0u);
  EXPECT_EQ(interp.stepsUsed() + FrameBudget::stepsSpent(), FrameBudget::kSteps + 1);
  FrameBudget::spend(interp.stepsUsed());
  EXPECT_TRUE(FrameBudget::spent());
  // A run that does not share the frame does not see it.
  Interp alone;
  EXPECT_EQ(failure(alone, "var i = 0; while (i < 500000) i++; i"), "");
  FrameBudget::begin();
  EXPECT_FALSE(FrameBudget::spent());
  EXPECT_EQ(failure(interp, "var i = 0; while (i < 500000) i++; i"), "");
}

TEST_F(FrameShare, TheClockIsReadAtCheckpointsAndEndsTheFrameWhenLate) {
  Interp interp(limits);
  interp.variables().set("tick", Dynamic::function([](const std::vector<Dynamic>&) {
    platform::system::Clock::advance(1);
    return Dynamic();
  }));
  EXPECT_EQ(failure(interp, "var i = 0; while (i < 5) { tick(); i++; } i"), "");  // late, but no checkpoint
  EXPECT_EQ(failure(interp, "while (true) tick()").rfind("ECustom(Frame budget spent", 0), 0u);
  EXPECT_LE(interp.stepsUsed(), 2 * FrameBudget::kCheckpointSteps);
  EXPECT_TRUE(FrameBudget::spent());
}

}  // namespace budget_test
}  // namespace zscript
