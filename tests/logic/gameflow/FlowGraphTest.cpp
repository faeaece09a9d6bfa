// A saved graph whose game-flow blocks carry hostile settings loads with a trace for each and still runs: the
// signal goes through every block and nothing leaves the game.
#include <gtest/gtest.h>

#include <set>

#include "logic/gameflow/FlowLevel.hpp"
#include "logic/support/TestBlocks.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/app/Browser.hpp"
#include "platform/dynamic/Json.hpp"

namespace flow_graph_test {

class FlowGraphTest : public flow_level::FlowLevel {};

TEST_F(FlowGraphTest, HostileSettingsAreTracedAndTheGraphStillRuns) {
  std::vector<std::string> opened;
  const auto previous = platform::app::Browser::setLauncher([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  // Each block record with the trace its settings give; the recorder R1 feeds each block's first input, and
  // each block's first output feeds the recorder R2.
  const std::pair<std::string, const char*> bad[] = {
      {R"({"id":"LINK000000000001","behaviorType":"logic.gameflow.Link","inputCount":1,"outputCount":1,
         "url":"file:///etc/passwd"})",
       "is no http or https address; it will not open"},
      {R"({"id":"PAUS000000000001","behaviorType":"logic.gameflow.Pause","inputCount":2,"outputCount":2,
         "rwp":"yes"})",
       "unable to deserialize property:rwp"},
      {R"({"id":"LEAD000000000001","behaviorType":"logic.gameflow.Leaderboard","inputCount":4,"outputCount":5,
         "reverse":"up","theme":null,"mpp":1e12})",
       "WARN: ignoring request to set null theme"},
      {R"({"id":"ACHV000000000001","behaviorType":"logic.gameflow.Achievement","inputCount":1,"outputCount":1,
         "aid":"x","xPos":[1]})",
       nullptr},
      {R"({"id":"RATE000000000001","behaviorType":"logic.gameflow.FrameRate","inputCount":9,"outputCount":1})",
       nullptr},
  };
  std::string nodes =
      R"({"id":"R100000000000001","behaviorType":"test.Recorder","y":0,"inputCount":2,"outputCount":1},
         {"id":"R200000000000001","behaviorType":"test.Recorder","y":100,"inputCount":2,"outputCount":1})";
  std::string links;
  for (const auto& [record, line] : bad) {
    nodes += "," + record;
    const std::string id = platform::dynamic::Json::parse(record)->field("id").asText();
    links += std::string(links.empty() ? "" : ",") + R"({"input_id":")" + id +
             R"(i0","output_id":"R100000000000001o0"},{"input_id":"R200000000000001i0","output_id":")" + id +
             R"(o0"})";
  }
  const auto document = platform::dynamic::Json::parse(R"({"id":7,"version":3,"data":{"behavior":{"v":"2","nodes":[)" +
                                                       nodes + R"(],"links":[)" + links + "]}}}");
  ASSERT_TRUE(document);
  cls->addBehaviorsFromJSON(*document);
  for (const auto& [record, line] : bad) {
    if (line) {
      EXPECT_GE(traced(line), 1u) << line;
    }
  }
  EXPECT_TRUE(traced("unable to deserialize property:reverse"));
  ASSERT_EQ(cls->behaviorComponent->nodes.size(), 2 + std::size(bad));
  EXPECT_FALSE(cls->behaviorComponent->runWhenPaused);  // the refused flag wrote nothing

  // A good flag reaches the class's component as the graph loads.
  const auto marked = platform::dynamic::Json::parse(
      R"({"id":7,"version":3,"data":{"behavior":{"v":"2","nodes":[{"id":"PAUS000000000002",)"
      R"("behaviorType":"logic.gameflow.Pause","inputCount":2,"outputCount":2,"rwp":true}],"links":[]}}})");
  const auto other = makeClass(41, "Keeper");
  other->addBehaviorsFromJSON(*marked);
  ASSERT_TRUE(other->behaviorComponent);
  EXPECT_TRUE(other->behaviorComponent->runWhenPaused);

  logic::NodePtr first, last;
  for (const auto& node : cls->behaviorComponent->nodes.snapshot()) {
    if (node->get_id() == "R100000000000001") first = node;
    if (node->get_id() == "R200000000000001") last = node;
  }
  ASSERT_TRUE(first && last);
  testblocks::Recorder::hits().clear();
  first->evaluate(entity, 0, 5.0, std::nullopt, nullptr);
  // Open URL, Pause and FrameRate pass the signal on at once; the web blocks answer later, if ever.
  std::multiset<double> atLast;
  for (const auto& hit : testblocks::Recorder::hits())
    if (hit.node == last.get()) atLast.insert(hit.num.value_or(-1));
  EXPECT_EQ(atLast, (std::multiset<double>{5, 5, 5}));
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(traced("Refused to open a non-web address: file:///etc/passwd"), 1u);
  EXPECT_EQ(traced("Invalid Achievement id, ignoring:x"), 1u);
  platform::app::Browser::setLauncher(previous);
}

}  // namespace flow_graph_test
