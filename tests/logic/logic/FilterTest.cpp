// The Filter: each mode against numbers, missing numbers and NaN, per-entity comparison values, and records
// with and without their keys.
#include <gtest/gtest.h>

#include <cmath>

#include "logic/logic/Filter.hpp"
#include "logic/support/TestBlocks.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Trace.hpp"
#include "support/EntitySupport.hpp"

namespace {

using logic::logic::Filter;
using platform::Dynamic;

// Puts a Filter into a test graph with one recorder behind each of its two outputs and reads the
// outcome from the recorder that was hit. Input 0 takes the number to compare, input 1 a
// comparison value for the entity that sends it. Hits from both recorders land in one shared list,
// which route() empties after reading, so signals have to be sent and checked one at a time. The
// tests cover routing, values set per entity, restoring from a record and changing the mode.
class FilterBlockTest : public ::testing::Test {
 protected:
  std::shared_ptr<Filter> filter(const Dynamic& record = {}) {
    auto block = graph.add<Filter>("logic.logic.Filter", std::nullopt, record);
    testblocks::Graph::link(block, 0, pass, 0);
    testblocks::Graph::link(block, 1, fail, 0);
    return block;
  }
  // "pass" or "fail": where a signal on "in" left; checks that it left once, unchanged.
  std::string route(const std::shared_ptr<Filter>& block, const logic::EntityPtr& entity, const logic::SignalNum& n) {
    const auto list = Dynamic::list({1, 2}).asList();
    block->evaluate(entity, 0, n, "text", list);
    auto& hits = testblocks::Recorder::hits();
    EXPECT_EQ(hits.size(), 1u);
    // EXPECT_EQ does not end the function, so this return keeps front() from being called on an
    // empty list. "none" matches neither route, so the caller's comparison fails as well.
    if (hits.size() != 1) return "none";
    // Taken by value, because clear() on the next line would leave a reference dangling.
    const auto hit = hits.front();
    hits.clear();
    EXPECT_EQ(hit.str, "text");
    EXPECT_EQ(hit.list, list);
    EXPECT_EQ(hit.num.has_value(), n.has_value());
    if (n && hit.num) {
      // NaN never equals itself, so a NaN that came through unchanged needs the second test.
      EXPECT_TRUE(*hit.num == *n || (std::isnan(*n) && std::isnan(*hit.num)));
    }
    return hit.node == pass.get() ? "pass" : "fail";
  }

  // Declared before the recorders and the entity, whose initialisers use it: members are built in
  // order of declaration.
  testblocks::Graph graph;
  std::shared_ptr<testblocks::Recorder> pass = graph.recorder();
  std::shared_ptr<testblocks::Recorder> fail = graph.recorder();
  logic::EntityPtr entity = testsupport::entityOf(graph.cls, 1);
};

TEST_F(FilterBlockTest, EachModeComparesTheNumberWithTheComparisonValue) {
  struct Case {
    const char* mode;
    double gateVal;
    logic::SignalNum n;
    const char* route;
  };
  const logic::SignalNum none;
  // Each strict comparison is tried at its boundary as well, where it must fail (3 "less than" 3),
  // and each inclusive one must pass there. 5.0000001 against 5 shows that equality has no
  // tolerance.
  const Case cases[] = {
      {"greater than", 0, 1, "pass"},
      {"greater than", 0, 0, "fail"},
      {"greater than", 0, -1, "fail"},
      // A missing number and NaN fail only "equal to": every other comparison with them is false.
      {"greater than", 0, none, "pass"},
      {"greater than", 0, NAN, "pass"},
      {"less than", 3, 2, "pass"},
      {"less than", 3, 3, "fail"},
      {"equal to", 5, 5, "pass"},
      {"equal to", 5, 5.0000001, "fail"},
      {"equal to", 5, none, "fail"},
      {"equal to", 5, NAN, "fail"},
      {"not equal to", 5, none, "pass"},
      {"not equal to", 5, 5, "fail"},
      {"less than or equal to", 3, 3, "pass"},
      {"less than or equal to", 3, 3.5, "fail"},
      {"greater than or equal to", 3, 3, "pass"},
      {"greater than or equal to", 3, 2.9, "fail"},
      // A saved mode is taken unchecked; one of no comparison passes everything.
      {"between", 3, -100, "pass"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.gateVal) + " n=" + (c.n ? std::to_string(*c.n) : "none"));
    auto block = filter(Dynamic::record({{"gateVal", c.gateVal}, {"mode", c.mode}}));
    EXPECT_EQ(route(block, entity, c.n), c.route);
  }
}

TEST_F(FilterBlockTest, AValueSignalReplacesTheComparisonValueForItsEntityOnly) {
  auto block = filter();
  auto other = testsupport::entityOf(graph.cls, 2);
  // Input 1 only stores the value. A hit here would also be counted by the next route() call,
  // which expects exactly one.
  block->evaluate(entity, 1, 10.0, std::nullopt, nullptr);
  EXPECT_TRUE(testblocks::Recorder::hits().empty());
  // For this entity 7 is compared with its own 10 and fails. The other entity has set nothing, so
  // its 7 is compared with the block's 0 and passes.
  EXPECT_EQ(route(block, entity, 7), "fail");
  EXPECT_EQ(route(block, other, 7), "pass");
  EXPECT_EQ(block->get_status(), "greater than 0");  // not live: the face keeps the block's value

  // Kept as it came: no number compares as 0, NaN as NaN (so "greater than" passes everything).
  block->evaluate(entity, 1, std::nullopt, std::nullopt, nullptr);
  EXPECT_EQ(route(block, entity, 0), "fail");
  block->evaluate(entity, 1, NAN, std::nullopt, nullptr);
  // Against the block's own 0 this number would fail, so the pass shows that the stored NaN is
  // what was used.
  EXPECT_EQ(route(block, entity, -1e9), "pass");
}

TEST_F(FilterBlockTest, ARecordWithoutItsKeysIsTracedAndKeepsTheDefaults) {
  struct Case {
    Dynamic record;
    double gateVal;
    const char* mode;
    std::size_t traces;
  };
  // The last column counts traces, one for each key that is absent or unusable. Text that reads as
  // a number is accepted ("2.5" gives 2.5), while "abc" costs one trace and leaves gateVal at 0
  // without affecting the mode beside it.
  const Case cases[] = {
      {Dynamic::record({{"gateVal", 5}, {"mode", "equal to"}}), 5, "equal to", 0},
      {Dynamic::record({{"gateVal", "2.5"}, {"mode", "less than"}}), 2.5, "less than", 0},
      {Dynamic::object(), 0, "greater than", 2},
      {Dynamic::record({{"gateVal", Dynamic::list({})}, {"mode", 3}}), 0, "greater than", 2},
      {Dynamic::record({{"gateVal", "abc"}, {"mode", "less than"}}), 0, "less than", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::dynamic::Json::stringify(c.record));
    // Must exist before the block is built, since the traces come from restoring the record.
    platform::system::TraceCapture trace;
    auto block = filter(c.record);
    EXPECT_EQ(block->gateVal, c.gateVal);
    EXPECT_EQ(block->get_mode(), c.mode);
    std::size_t traced = 0;
    for (const auto& line : trace.messages()) traced += line.find("has no usable") != std::string::npos;
    EXPECT_EQ(traced, c.traces);
    // The saved record holds the values in force, not the ones read: "abc" is written back as 0.
    const Dynamic written = block->data();
    EXPECT_EQ(written.field("gateVal").toNumber(), c.gateVal);
    EXPECT_EQ(written.field("mode").toText(), c.mode);
  }
}

TEST_F(FilterBlockTest, SetModeRefusesATextOutsideTheModes) {
  auto block = filter();
  platform::system::TraceCapture trace;
  EXPECT_EQ(block->set_mode("equal to"), "equal to");
  // The setter returns its argument even when it refuses it, so only get_mode() tells whether the
  // change took place.
  EXPECT_EQ(block->set_mode("nope"), "nope");
  EXPECT_EQ(block->get_mode(), "equal to");
  EXPECT_EQ(trace.messages(), std::vector<std::string>{"[Filter.mode] bad mode set:nope"});
}

}  // namespace
