// The Logic Gate: each operation against the order in which inputs and the frame check arrive within logic
// frames, the active flag that follows the operation, and the saved operation.
#include <gtest/gtest.h>

#include <sstream>

#include "game/World.hpp"
#include "logic/logic/Gate.hpp"
#include "logic/triggers/TriggerSupport.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Trace.hpp"

namespace {

using logic::logic::Gate;
using logic::logic::GateType;
using platform::Dynamic;

class GateBlockTest : public triggersupport::TriggerTest {
 protected:
  // Runs the steps for one entity: "a<n>" or "b<n>" a signal on that input ("a" alone: no number), "c" the
  // entity's think (which runs the frame check only while the gate is active), "|" the next logic frame.
  // Returns one character per step other than "|": '1' when the gate sent 1, '.' when it sent nothing.
  std::string run(const std::shared_ptr<Gate>& gate, const std::string& steps) {
    auto entity = running(1);
    std::string out;
    std::istringstream in(steps);
    for (std::string step; in >> step;) {
      if (step == "|") {
        ++game::World::frame;
        continue;
      }
      if (step == "c") {
        frame({entity});
      } else {
        logic::SignalNum num;
        if (step.size() > 1) num = std::stod(step.substr(1));
        gate->evaluate(entity, step[0] == 'a' ? 0 : 1, num, std::nullopt, nullptr);
      }
      auto& hits = testblocks::Recorder::hits();
      EXPECT_LE(hits.size(), 1u) << step;
      for (const auto& hit : hits) EXPECT_EQ(hit.num, 1.0) << step;
      out += hits.empty() ? '.' : '1';
      hits.clear();
    }
    return out;
  }
};

TEST_F(GateBlockTest, EachOperationDecidesByWhatReachedItInTheFrameAndWhenItChecks) {
  struct Case {
    GateType type;
    const char* steps;
    const char* sends;
  };
  const Case cases[] = {
      // AND on arrival only: again on each further signal while both stay on; a new frame empties the latch.
      {GateType::AND, "a1 b2 a3 | b2 | a1", ".11.."},
      {GateType::AND, "a0.5 b1 | a-1 b-1 c", "...1."},  // 0.5 truncates to 0; the check never runs for AND
      {GateType::AND, "a b1 | a4294967296 b1", "...."},  // no number is 0; 2^32 keeps its low 32 bits, 0
      {GateType::AND, "anan b1", ".1"},                  // NaN truncates to -2147483648: on
      {GateType::OR, "a0 a0 c", "11."},
      {GateType::NAND, "c | c", "11"},
      {GateType::NAND, "a1 b1 c | c a1 b1", "...1.."},
      {GateType::NOR, "a0 c | a1 c", "11.."},
      {GateType::XOR, "a1 c | a1 b1 c | c", ".1...."},
      {GateType::XNOR, "a1 b1 c | c", ".111"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(logic::logic::gateTypeName(c.type)) + ": " + c.steps);
    graph = testblocks::Graph();
    game::World::frame = 1;
    auto gate = trigger<Gate>("logic.logic.Gate");
    gate->set_gateType(c.type);
    EXPECT_EQ(run(gate, c.steps), c.sends);
  }
}

TEST_F(GateBlockTest, TheOperationDecidesWhetherTheFrameCheckRuns) {
  auto gate = trigger<Gate>("logic.logic.Gate");
  EXPECT_EQ(gate->get_gateType(), GateType::AND);
  EXPECT_FALSE(gate->get_active());
  EXPECT_EQ(gate->get_status(), "AND");
  gate->set_gateType(GateType::NOR);
  EXPECT_TRUE(gate->get_active());
  EXPECT_EQ(run(gate, "c"), "1");
  gate->set_gateType(GateType::OR);
  EXPECT_FALSE(gate->get_active());
  EXPECT_EQ(gate->get_status(), "OR");
  gate->set_gateType(std::nullopt);
  EXPECT_EQ(gate->get_gateType(), GateType::OR);
}

TEST_F(GateBlockTest, RestoresTheSavedOperationAndTracesOneItDoesNotKnow) {
  struct Case {
    Dynamic gateType;
    const char* restored;
    bool active;
    bool traced;
  };
  const Case cases[] = {
      {"XOR", "XOR", true, false},
      {Dynamic(), "AND", false, false},
      {"XAND", "AND", false, true},
      {"nor", "AND", false, true},
      {3, "AND", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::dynamic::Json::stringify(c.gateType));
    platform::system::TraceCapture trace;
    auto gate = graph.add<Gate>("logic.logic.Gate", std::nullopt, Dynamic::record({{"gateType", c.gateType}}));
    EXPECT_EQ(logic::logic::gateTypeName(gate->get_gateType()), std::string(c.restored));
    EXPECT_EQ(gate->get_status(), c.restored);
    EXPECT_EQ(gate->get_active(), c.active);
    EXPECT_EQ(trace.contains("unknown gateType"), c.traced);
    EXPECT_EQ(gate->data().field("gateType").toText(), c.restored);
    // What the record says is also what the block takes by name.
    EXPECT_EQ(gate->properties().get(*gate, "gateType").toText(), c.restored);
  }
}

}  // namespace
