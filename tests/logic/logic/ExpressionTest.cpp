// The Expression block: per-entity parameters, the result rules of both versions, parse failures that keep the
// running program, and the parameter inputs (changed at run time or restored from a record).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "logic/logic/Expression.hpp"
#include "logic/support/TestBlocks.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Trace.hpp"
#include "support/EntitySupport.hpp"

namespace {

using logic::logic::Expression;
using platform::Dynamic;
using platform::system::TraceCapture;

class ExpressionTest : public ::testing::Test {
 protected:
  // A block with this text and version, or as a record restores it.
  std::shared_ptr<Expression> block(const std::string& text, std::int32_t version = 1) {
    auto made = restore({});
    made->set_expression(text);
    made->version = version;
    return made;
  }
  std::shared_ptr<Expression> restore(const Dynamic& record) {
    auto made = graph.add<Expression>("logic.logic.Expression", std::nullopt, record);
    testblocks::Graph::link(made, 0, recorder, 0);
    return made;
  }
  // Sends the values to the first inputs, then "eval"; the numbers that came out.
  std::vector<double> eval(const std::shared_ptr<Expression>& e, const std::vector<double>& values = {},
                           const logic::EntityPtr& who = nullptr) {
    const auto entity = who ? who : this->entity;
    for (std::size_t i = 0; i < values.size(); ++i)
      e->evaluate(entity, static_cast<std::int32_t>(i), values[i], std::nullopt, nullptr);
    e->evaluate(entity, static_cast<std::int32_t>(e->inputs.size()) - 1, std::nullopt, std::nullopt, nullptr);
    std::vector<double> out;
    for (const auto& hit : testblocks::Recorder::hits()) out.push_back(hit.num.value_or(-12345));
    testblocks::Recorder::hits().clear();
    return out;
  }
  static std::vector<std::string> inputNames(const Expression& e) {
    std::vector<std::string> names;
    for (const auto& port : e.inputs) names.push_back(port->name.value_or("?") + std::to_string(port->index));
    return names;
  }

  testblocks::Graph graph;
  std::shared_ptr<testblocks::Recorder> recorder = graph.recorder();
  logic::EntityPtr entity = testsupport::entityOf(graph.cls, 1);
};

TEST_F(ExpressionTest, ResultsByVersion) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* text;
    std::int32_t version;
    std::vector<double> values;
    double expected;
    bool error;
  };
  const Case cases[] = {
      {"A + B", 1, {}, 0, false},
      {"A + B", 1, {2, 3.5}, 5, false},
      {"A + B", 2, {2, 3.5}, 5.5, false},
      {"A", 1, {-2.7}, -2, false},
      {"a * 10 + b", 2, {1.5, 0.25}, 15.25, false},
      {"12 + ' apples'", 1, {}, 12, false},
      {"'apples ' + 12", 1, {}, 0, false},
      {"1 / 0", 2, {}, inf, false},
      {"1 / 0", 1, {}, 0, false},
      {"0 / 0", 2, {}, 0, false},
      {"A > B", 2, {2, 1}, 0, true},
      {"Math.floor(A) + Math.max(B, 2) + Std.int(0.9)", 2, {2.7, 1}, 4, false},
      {"undefinedName + 1", 2, {}, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " v" + std::to_string(c.version));
    graph = testblocks::Graph();
    recorder = graph.recorder();
    entity = testsupport::entityOf(graph.cls, 1);
    auto e = block(c.text, c.version);
    ASSERT_TRUE(e->program);
    EXPECT_EQ(eval(e, c.values), std::vector<double>{c.expected});
    EXPECT_EQ(e->errorMessage.has_value(), c.error);
    if (c.error) {
      EXPECT_EQ(e->errorMessage->rfind("Unknown error:", 0), 0u) << *e->errorMessage;
    }
  }
}

TEST_F(ExpressionTest, ATextThatDoesNotParseKeepsTheRunningProgram) {
  auto e = block("A * 2");
  EXPECT_EQ(eval(e, {4}), std::vector<double>{8});
  e->set_expression("A * (2");
  ASSERT_TRUE(e->errorMessage);
  EXPECT_EQ(e->errorMessage->rfind("Unknown error:", 0), 0u);
  EXPECT_EQ(e->get_expression(), "A * (2");
  EXPECT_EQ(e->get_status(), "A * (2");
  EXPECT_EQ(eval(e, {5}), std::vector<double>{10});

  // One that never parsed sends nothing.
  auto never = block("* 3");
  TraceCapture trace;
  EXPECT_TRUE(eval(never).empty());
  EXPECT_TRUE(trace.contains("ERROR: null program found in Expression!"));
  EXPECT_EQ(never->errorMessage, "Invalid expression found");
  never->set_expression(std::nullopt);
  EXPECT_EQ(never->get_status(), "empty");
}

TEST_F(ExpressionTest, ParameterValuesArePerEntityAndResetToTheDefaults) {
  auto e = block("A + B * 100", 2);
  e->defaults = {1, 2, 0, 0, 0, 0};
  auto other = testsupport::entityOf(graph.cls, 2);
  EXPECT_EQ(eval(e, {9}), std::vector<double>{209});
  EXPECT_EQ(eval(e, {}, other), std::vector<double>{201});
  e->resetEntity(entity);
  EXPECT_EQ(eval(e), std::vector<double>{201});

  // The interpreter is the block's: what an evaluation assigns, the next one sees, whoever it is for.
  auto counter = block("total = 0", 2);
  eval(counter);
  counter->set_expression("total = total + A; total");
  EXPECT_EQ(eval(counter, {3}), std::vector<double>{3});
  EXPECT_EQ(eval(counter, {4}, other), std::vector<double>{7});
}

TEST_F(ExpressionTest, ParameterInputsComeAndGoBeforeEval) {
  auto e = block("A + B + C + D", 2);
  auto feeder = graph.recorder();
  testblocks::Graph::link(feeder, 0, e, 1);
  testblocks::Graph::link(feeder, 0, e, 2);
  EXPECT_EQ(e->set_params(4), 4);
  EXPECT_EQ(inputNames(*e), (std::vector<std::string>{"A0", "B1", "C2", "D3", "eval4"}));
  EXPECT_EQ(e->inputs[4]->links.size(), 1u);  // "eval" kept its link
  EXPECT_TRUE(e->inputs[2]->links.empty());
  EXPECT_EQ(eval(e, {1, 2, 3, 4}), std::vector<double>{10});

  EXPECT_EQ(e->set_params(1), 1);
  EXPECT_EQ(inputNames(*e), (std::vector<std::string>{"A0", "eval1"}));
  EXPECT_EQ(e->inputs[1]->links.size(), 1u);
  EXPECT_EQ(feeder->outputs[0]->links.size(), 1u);  // B's link went with it

  TraceCapture trace;
  for (std::int32_t refused : {0, 7, -3}) EXPECT_EQ(e->set_params(refused), 1);
  EXPECT_TRUE(trace.contains("ERROR: refusing 7 inputs"));
  EXPECT_EQ(e->inputs.size(), 2u);
}

TEST_F(ExpressionTest, RestoresItsRecordAndRefusesAPortCountOutOfRange) {
  auto saved = block("A + B + C", 2);
  saved->set_params(3);
  saved->defaults = {1.5, 0, 2, 0, 0, 7};
  saved->set_tag("sum");
  const Dynamic record = saved->data();
  EXPECT_EQ(record.field("inputCount").toInt(), 4);

  auto restored = restore(record);
  EXPECT_EQ(restored->get_params(), 3);
  EXPECT_EQ(restored->version, 2);
  EXPECT_EQ(restored->get_tag(), "sum");
  EXPECT_EQ(restored->defaults, saved->defaults);
  EXPECT_EQ(eval(restored), std::vector<double>{3.5});

  struct Case {
    Dynamic inputCount;
    Dynamic params;
    std::int32_t expected;
  };
  const Case cases[] = {{20, 19, 2}, {1, 0, 2}, {"many", Dynamic(), 2}, {5, 6, 4}, {7, "6", 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::dynamic::Json::stringify(c.inputCount));
    TraceCapture trace;
    auto e = restore(Dynamic::record({{"inputCount", c.inputCount}, {"params", c.params}, {"expression", "A"}}));
    EXPECT_EQ(e->get_params(), c.expected);
    EXPECT_EQ(e->inputs.size(), static_cast<std::size_t>(c.expected) + 1);
    EXPECT_EQ(e->inputs.back()->name, "eval");
    EXPECT_EQ(eval(e, {4}), std::vector<double>{4});
  }
}

}  // namespace
