// A saved graph whose blocks carry settings out of range or missing: each bad setting is traced and falls back,
// the graph still loads, and its other blocks (and the bad blocks themselves) still pass signals.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "core/EntityClass.hpp"
#include "logic/support/TestBlocks.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Trace.hpp"
#include "support/EntitySupport.hpp"

namespace {

using platform::Dynamic;

TEST(BadGraphTest, OutOfRangeSettingsAreTracedAndTheGraphStillRuns) {
  // Each bad block record with the trace its setting gives.
  const std::pair<const char*, const char*> bad[] = {
      {R"({"id":"EEEEEEEEEEEEEEE1","behaviorType":"logic.logic.Expression","y":0,"inputCount":20,"outputCount":1,
           "params":19,"expression":"A + 1"})",
       "ERROR: refusing \"inputCount\" 20 of an Expression"},
      {R"({"id":"RRRRRRRRRRRRRRR1","behaviorType":"logic.logic.Router","y":200,"inputCount":2,"outputCount":99,
           "routes":99})",
       "ERROR: 99 routes for "},
      {R"({"id":"GGGGGGGGGGGGGGG1","behaviorType":"logic.logic.Gate","y":300,"inputCount":2,"outputCount":1,
           "gateType":"XAND"})",
       "ERROR: unknown gateType \"XAND\""},
      {R"({"id":"MMMMMMMMMMMMMMM1","behaviorType":"logic.components.Message","y":400,"inputCount":1,"outputCount":1,
           "route":"Nowhere","msg":"hit"})",
       "ERROR: unknown message route \"Nowhere\""},
      {R"({"id":"SSSSSSSSSSSSSSS1","behaviorType":"logic.components.Spawn","y":500,"inputCount":3,"outputCount":1})",
       "ERROR: attempt to set entityClassId to 0"},
  };
  std::string nodes = R"({"id":"AAAAAAAAAAAAAAA1","behaviorType":"test.Recorder","y":0,"inputCount":2,"outputCount":1},
                         {"id":"AAAAAAAAAAAAAAA2","behaviorType":"test.Recorder","y":100,"inputCount":2,"outputCount":1})";
  for (const auto& [record, traceLine] : bad) nodes += std::string(",") + record;
  // A feeds B and the Expression's A and "eval" (its 20th input as saved, its 3rd as loaded); the Expression
  // feeds B's second input.
  const std::string links = R"([{"input_id":"AAAAAAAAAAAAAAA2i0","output_id":"AAAAAAAAAAAAAAA1o0"},
      {"input_id":"EEEEEEEEEEEEEEE1i0","output_id":"AAAAAAAAAAAAAAA1o0"},
      {"input_id":"EEEEEEEEEEEEEEE1i19","output_id":"AAAAAAAAAAAAAAA1o0"},
      {"input_id":"EEEEEEEEEEEEEEE1i2","output_id":"AAAAAAAAAAAAAAA1o0"},
      {"input_id":"AAAAAAAAAAAAAAA2i1","output_id":"EEEEEEEEEEEEEEE1o0"}])";
  const auto document = platform::dynamic::Json::parse(R"({"id":7,"version":3,"data":{"behavior":{"v":"2","nodes":[)" +
                                                       nodes + R"(],"links":)" + links + "}}}");
  ASSERT_TRUE(document);

  const auto cls = core::EntityClass::create(4);
  platform::system::TraceCapture trace;
  cls->addBehaviorsFromJSON(*document);
  for (const auto& [record, traceLine] : bad) EXPECT_TRUE(trace.contains(traceLine)) << traceLine;
  EXPECT_TRUE(trace.contains("EEEEEEEEEEEEEEE1i19"));  // the link to a port the block no longer has
  ASSERT_EQ(cls->behaviorComponent->nodes.size(), 2 + std::size(bad));

  logic::NodePtr a, b;
  for (const auto& node : cls->behaviorComponent->nodes.snapshot()) {
    if (node->get_id() == "AAAAAAAAAAAAAAA1") a = node;
    if (node->get_id() == "AAAAAAAAAAAAAAA2") b = node;
  }
  ASSERT_TRUE(a && b);
  testblocks::Recorder::hits().clear();
  a->evaluate(testsupport::entityOf(cls, 1), 0, 5.0, std::nullopt, nullptr);
  std::set<std::pair<std::int32_t, double>> atB;
  for (const auto& hit : testblocks::Recorder::hits())
    if (hit.node == b.get()) atB.emplace(hit.index, hit.num.value_or(-1));
  EXPECT_EQ(atB, (std::set<std::pair<std::int32_t, double>>{{0, 5}, {1, 6}}));
}

}  // namespace
