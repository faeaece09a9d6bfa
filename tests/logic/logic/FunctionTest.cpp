// The Function block: each mode's result in hundredths, as whole numbers, and the mode's restore and refusal.
#include <gtest/gtest.h>

#include "logic/logic/Function.hpp"
#include "logic/support/TestBlocks.hpp"
#include "platform/system/Trace.hpp"
#include "support/EntitySupport.hpp"

namespace {

using logic::logic::Function;
using platform::Dynamic;

// Sends single numbers through a Function block linked to a recorder and checks the number that
// comes out. Sine, Cosine and Tangent take degrees, while the arc modes take hundredths and give
// hundredths of a radian. result() empties the shared hit list before each signal, so what it
// reads belongs to that signal alone.
class FunctionBlockTest : public ::testing::Test {
 protected:
  std::shared_ptr<Function> block(const Dynamic& record) {
    auto fn = graph.add<Function>("logic.logic.Function", std::nullopt, record);
    testblocks::Graph::link(fn, 0, graph.recorder(), 0);
    return fn;
  }
  // What the block sends for a signal with that number.
  logic::SignalNum result(const std::shared_ptr<Function>& fn, const logic::SignalNum& x) {
    testblocks::Recorder::hits().clear();
    fn->evaluate(testsupport::entityOf(graph.cls, 1), 0, x, "text", nullptr);
    const auto& hits = testblocks::Recorder::hits();
    EXPECT_EQ(hits.size(), 1u);
    if (hits.empty()) return std::nullopt;
    // The signal went in with a text, and the block must send its number without it.
    EXPECT_FALSE(hits[0].str);
    return hits[0].num;
  }
  testblocks::Graph graph;
};

TEST_F(FunctionBlockTest, EachModeGivesItsResultInHundredthsAsAWholeNumber) {
  struct Case {
    const char* mode;
    double x;
    double r;
  };
  // Fractions are cut toward zero, not rounded: -2.7 gives 2 under Absolute Value, and Sine of -90
  // falls just short of -1 and gives -99. The arc modes use the remainder after division by 100,
  // sign kept, so 150 acts as 50 (asin 0.5 = 0.5236, giving 52) and 100 acts as 0.
  const Case cases[] = {
      {"Sine", 0, 0},           {"Sine", 30, 50},          {"Sine", 45, 70},          {"Sine", 90, 99},
      {"Sine", -90, -99},       {"Sine", 180, 0},          {"Cosine", 0, 100},        {"Cosine", 60, 49},
      {"Cosine", 90, 0},        {"Cosine", 180, -99},      {"Cosine", 360, 99},       {"Tangent", 45, 100},
      {"Tangent", 60, 173},     {"Arc Sine", 50, 52},      {"Arc Sine", 99, 142},     {"Arc Sine", 100, 0},
      {"Arc Sine", 150, 52},    {"Arc Sine", -50, -52},    {"Arc Cosine", 0, 157},    {"Arc Cosine", 50, 104},
      {"Arc Cosine", -50, 209}, {"Arc Cosine", 100, 157},  {"Arc Tangent", 50, 46},   {"Arc Tangent", 99, 78},
      {"Absolute Value", -2.7, 2}, {"Absolute Value", 2.7, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.x));
    graph = testblocks::Graph();
    EXPECT_EQ(result(block(Dynamic::record({{"mode", c.mode}})), c.x), c.r);
  }
}

TEST_F(FunctionBlockTest, AMissingNumberCountsAsZeroAndAHugeResultWrapsAsAnyIntegerConversion) {
  auto fn = block(Dynamic::record({{"mode", "Cosine"}}));
  // The cosine of 0 is 1, hence 100. Under Sine a missing number would give 0 and show less.
  EXPECT_EQ(result(fn, std::nullopt), 100);
  fn->set_mode("Absolute Value");
  // 3e9 is above the 32-bit maximum of 2147483647, so it wraps by 2^32 to -1294967296.
  EXPECT_EQ(result(fn, 3e9), 3e9 - 4294967296.0);
}

TEST_F(FunctionBlockTest, TheModeIsRestoredAndShownAndAnUnknownModeIsTracedAndRefused) {
  platform::system::TraceCapture trace;
  auto cosine = block(Dynamic::record({{"mode", "Cosine"}}));
  EXPECT_EQ(cosine->get_status(), "Cosine");
  EXPECT_EQ(cosine->data().field("mode").toText(), "Cosine");
  EXPECT_FALSE(trace.contains("bad mode"));

  EXPECT_EQ(cosine->set_mode("Cosinus"), "Cosinus");
  EXPECT_EQ(cosine->get_mode(), "Cosine");
  EXPECT_EQ(trace.messages().back(), "[Function.mode] bad mode set:Cosinus");

  // A saved mode goes through the same check as set_mode(): "Log" gives the same trace and the
  // block stays on its default, Sine.
  auto bad = block(Dynamic::record({{"mode", "Log"}}));
  EXPECT_EQ(bad->get_mode(), "Sine");
  EXPECT_EQ(bad->get_status(), "Sine");
  EXPECT_TRUE(trace.contains("[Function.mode] bad mode set:Log"));
}

}  // namespace
