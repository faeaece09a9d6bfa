// The Expression block: per-entity parameters, the result rules of both versions, parse failures that keep the
// running program, and the parameter inputs (changed at run time or restored from a record).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/zscript/Budget.hpp"
#include "logic/logic/Expression.hpp"
#include "logic/support/TestBlocks.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Trace.hpp"
#include "support/EntitySupport.hpp"

namespace {

using logic::logic::Expression;
using platform::Dynamic;
using platform::system::TraceCapture;

// Sends parameter values to an Expression block, triggers its "eval" input and compares the
// numbers that reach the recorder. A text becomes the block's program through set_expression;
// parameter values belong to an entity, while the variables a script assigns belong to the block.
// The limit tests build on the same helpers but start a script budget for each frame, which the
// evaluations of that frame share. Since the recorded signals sit in one shared list, eval empties
// it after reading.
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
    // Inputs beyond the given values get no signal, so they keep what the entity sent earlier, or
    // the default.
    for (std::size_t i = 0; i < values.size(); ++i)
      e->evaluate(entity, static_cast<std::int32_t>(i), values[i], std::nullopt, nullptr);
    // "eval" is always the last input and moves with the parameter count: index 2 with two
    // parameters, 4 with four.
    e->evaluate(entity, static_cast<std::int32_t>(e->inputs.size()) - 1, std::nullopt, std::nullopt, nullptr);
    std::vector<double> out;
    // A signal without a number shows up as -12345, so it cannot pass for a result of 0.
    for (const auto& hit : testblocks::Recorder::hits()) out.push_back(hit.num.value_or(-12345));
    testblocks::Recorder::hits().clear();
    return out;
  }
  static std::vector<std::string> inputNames(const Expression& e) {
    std::vector<std::string> names;
    for (const auto& port : e.inputs) names.push_back(port->name.value_or("?") + std::to_string(port->index));
    return names;
  }

  // Declared before the recorder and the entity because their initializers use it.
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
  // Version 1 sends whole numbers: 5.5 becomes 5, -2.7 becomes -2 (towards zero), infinity becomes
  // 0 and a text counts by its leading number. Version 2 keeps fractions and infinity but turns 0
  // / 0 into 0. A Bool result or an unknown name is an error, and 0 is sent all the same.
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
    // The recorder and the entity belong to the old graph, so both are made again before block()
    // links to the recorder.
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
  // Text and status show the rejected input while the old program runs on, so they do not tell
  // what is being evaluated.
  EXPECT_EQ(e->get_expression(), "A * (2");
  EXPECT_EQ(e->get_status(), "A * (2");
  // Still A * 2, with the new value 5.
  EXPECT_EQ(eval(e, {5}), std::vector<double>{10});

  // One that never parsed sends nothing.
  auto never = block("* 3");
  TraceCapture trace;
  // A run that fails sends 0, but without any program there is no signal at all.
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
  // 9 + 2 * 100 for this entity; the other one still has the default A = 1 and gets 201.
  EXPECT_EQ(eval(e, {9}), std::vector<double>{209});
  EXPECT_EQ(eval(e, {}, other), std::vector<double>{201});
  e->resetEntity(entity);
  EXPECT_EQ(eval(e), std::vector<double>{201});

  // The interpreter is the block's: what an evaluation assigns, the next one sees, whoever it is for.
  auto counter = block("total = 0", 2);
  eval(counter);
  // Changing the text replaces the program but not the variables, so total is still 0 here; it
  // then becomes 0 + 3 = 3 and, for the other entity, 3 + 4 = 7.
  counter->set_expression("total = total + A; total");
  EXPECT_EQ(eval(counter, {3}), std::vector<double>{3});
  EXPECT_EQ(eval(counter, {4}, other), std::vector<double>{7});
}

TEST_F(ExpressionTest, ParameterInputsComeAndGoBeforeEval) {
  auto e = block("A + B + C + D", 2);
  auto feeder = graph.recorder();
  testblocks::Graph::link(feeder, 0, e, 1);
  // With the two parameters of a new block, input 1 is B and input 2 is "eval".
  testblocks::Graph::link(feeder, 0, e, 2);
  EXPECT_EQ(e->set_params(4), 4);
  // The new inputs go in before "eval", which moves from index 2 to 4. A link has to follow its
  // port and not its index, or the feeder would now drive C.
  EXPECT_EQ(inputNames(*e), (std::vector<std::string>{"A0", "B1", "C2", "D3", "eval4"}));
  EXPECT_EQ(e->inputs[4]->links.size(), 1u);  // "eval" kept its link
  EXPECT_TRUE(e->inputs[2]->links.empty());
  EXPECT_EQ(eval(e, {1, 2, 3, 4}), std::vector<double>{10});

  EXPECT_EQ(e->set_params(1), 1);
  EXPECT_EQ(inputNames(*e), (std::vector<std::string>{"A0", "eval1"}));
  EXPECT_EQ(e->inputs[1]->links.size(), 1u);
  EXPECT_EQ(feeder->outputs[0]->links.size(), 1u);  // B's link went with it

  TraceCapture trace;
  // From 1 to 6 parameters are accepted. A refused count changes nothing, and the call returns the
  // count in force.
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
  // Three parameters and "eval".
  EXPECT_EQ(record.field("inputCount").toInt(), 4);

  auto restored = restore(record);
  EXPECT_EQ(restored->get_params(), 3);
  EXPECT_EQ(restored->version, 2);
  EXPECT_EQ(restored->get_tag(), "sum");
  EXPECT_EQ(restored->defaults, saved->defaults);
  // No values are sent, so the restored defaults give 1.5 + 0 + 2 = 3.5.
  EXPECT_EQ(eval(restored), std::vector<double>{3.5});

  struct Case {
    Dynamic inputCount;
    Dynamic params;
    std::int32_t expected;
  };
  // The record's inputCount decides, less one for "eval": 5 gives four parameters although params
  // says 6. A count out of range or not a number leaves the two of a new block.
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

// Hostile scripts: each frame starts the shared script budget again, on a clock that only the test moves.
class ExpressionLimitsTest : public ExpressionTest {
 protected:
  void SetUp() override { platform::system::Clock::setManual(true); }
  // One logic frame: evaluates the block for each entity; the numbers that came out.
  std::vector<double> frame(const std::shared_ptr<Expression>& e, const std::vector<logic::EntityPtr>& entities) {
    // Evaluations made through eval alone, without this call, draw on what the last frame left.
    zscript::FrameBudget::begin();
    std::vector<double> out;
    // A skipped evaluation adds nothing, so the result can be shorter than the list of entities.
    for (const auto& who : entities)
      for (double v : eval(e, {}, who)) out.push_back(v);
    return out;
  }
  std::vector<double> frame(const std::shared_ptr<Expression>& e) { return frame(e, {entity}); }
  std::size_t traced(std::string_view fragment) const {
    std::size_t n = 0;
    for (const auto& m : trace.messages()) n += m.find(fragment) != std::string::npos;
    return n;
  }
  // Compares whole lines, because a short text such as "x" may also occur inside other messages.
  std::size_t lines(std::string_view exactly) const {
    const auto all = trace.messages();
    return static_cast<std::size_t>(std::count(all.begin(), all.end(), exactly));
  }
  platform::system::TraceCapture trace;
};

TEST_F(ExpressionLimitsTest, EndlessWorkStopsWithATraceAndTheBlockGoesOn) {
  // Doubling one character 20 times gives 2^20 = 1048576.
  const std::string make1MiB = "var s = 'x'; while (s.length < 1048576) s += s; ";
  struct Case {
    std::vector<std::string> before;  // run first, one frame each
    std::string script;
    std::string error;
  };
  const Case cases[] = {
      {{}, "var s = ''; while (true) s += 'x'", "limit reached"},
      {{}, make1MiB + "var a = []; while (true) a.push(s)", "Memory limit reached: a run may make 128 MiB"},
      // A million items kept in a global over four frames, then sorted: the sort is refused before it starts.
      {{"big = []; 0", "var i = 0; while (i < 250000) { big.push(i); i++; } 0",
        "var i = 0; while (i < 250000) { big.push(i); i++; } 0",
        "var i = 0; while (i < 250000) { big.push(i); i++; } 0",
        "var i = 0; while (i < 250000) { big.push(i); i++; } big.length"},
       "big.sort(function(x, y) return y - x)",
       "limit reached"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script.substr(0, 60));
    auto e = block("0");
    // The steps run in the same block, so what they store in big stays for the tested script,
    // while each gets a fresh frame budget.
    for (const auto& script : c.before) {
      e->set_expression(script);
      ASSERT_EQ(frame(e).size(), 1u);
      ASSERT_FALSE(e->errorMessage) << *e->errorMessage;
    }
    trace.clear();
    // Takes a request left from earlier, so that the check after the run sees one that this script
    // caused.
    platform::dynamic::takeCollectionRequest();
    e->set_expression(c.script);
    // A run stopped by a limit still sends its 0.
    EXPECT_EQ(frame(e), std::vector<double>{0});
    EXPECT_TRUE(platform::dynamic::takeCollectionRequest());  // what it left may hold cycles
    ASSERT_TRUE(e->errorMessage);
    EXPECT_NE(e->errorMessage->find(c.error), std::string::npos) << *e->errorMessage;
    EXPECT_EQ(traced("ERROR:Unknown error:"), 1u);
    EXPECT_LE(zscript::FrameBudget::stepsSpent(), zscript::FrameBudget::kSteps);
    // The next frame has a new budget, and A is still at its default of 0.
    e->set_expression("A + 1");
    EXPECT_EQ(frame(e), std::vector<double>{1});
  }
}

TEST_F(ExpressionLimitsTest, AThousandEndlessLoopsShareOneFrameBudgetAndAreSkippedWithOneTrace) {
  std::vector<logic::EntityPtr> entities;
  for (int i = 0; i < 1000; ++i) entities.push_back(testsupport::entityOf(graph.cls, 100 + i));
  auto loops = block("var i = 0; while (true) i++");
  auto other = block("A * 2");
  for (int f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    // The runs stopped by a limit send 0; the rest of the frame is skipped and sends nothing.
    const auto sent = frame(loops, entities);
    // At least one loop must run into a limit, and the budget is used up after three at the
    // latest, so nearly all of the 1000 entities are skipped.
    EXPECT_GE(sent.size(), 1u);
    EXPECT_LE(sent.size(), 3u);
    EXPECT_EQ(sent, std::vector<double>(sent.size(), 0));
    EXPECT_TRUE(zscript::FrameBudget::spent());
    EXPECT_LE(zscript::FrameBudget::stepsSpent(), zscript::FrameBudget::kSteps);
    // No new frame begins here, so the second block finds the budget already spent by the first.
    EXPECT_TRUE(eval(other, {4}).empty());
  }
  EXPECT_EQ(traced("skips its evaluations"), 2u);  // one for each block, not for each entity or frame
  // A block that runs first in a frame is not held back by one that comes later.
  EXPECT_EQ(frame(other, {entity}), std::vector<double>{8});
}

TEST_F(ExpressionLimitsTest, GlobalsGrowingEveryEvaluationAreReleasedAtTheMemoryLimit) {
  // Made and dropped every frame, temporaries never count against what the block keeps.
  auto temporaries = block("var t = 'x'; while (t.length < 1048576) t += t; t.length");
  // The doubling makes about 2 MiB of text a frame, so 100 frames make some 200 MiB, well above
  // the 64 MiB that globals may hold.
  for (int f = 0; f < 100; ++f) ASSERT_EQ(frame(temporaries), std::vector<double>{1048576}) << f;

  // Without var, g and s become variables of the block and outlive the change of script below.
  auto growing = block("g = []; s = 'x'; while (s.length < 1048576) s += s; 0");
  EXPECT_EQ(frame(growing), std::vector<double>{0});
  growing->set_expression("var i = 0; while (i < 8) { g.push(s); i++; } g.length");
  int frames = 0;
  // The count of 20 only keeps the loop finite if the limit never comes; the assertion after it
  // then fails.
  while (!growing->errorMessage && frames < 20) {
    ++frames;
    frame(growing);
  }
  ASSERT_TRUE(growing->errorMessage);
  EXPECT_NE(growing->errorMessage->find("Memory limit reached: the globals may hold 64 MiB"), std::string::npos)
      << *growing->errorMessage;
  // Each frame adds 8 entries of 1 MiB. The limit of 64 may be passed by the 16 made before the
  // next measurement and by the 8 of the last frame, which allows 88 / 8 = 11 frames.
  EXPECT_LE(frames * 8, 64 + 16 + 8);  // measured every 16 MiB made
  EXPECT_EQ(traced("released what its script kept: g, s"), 1u);
  // Released: the script starts again from nothing.
  growing->set_expression("g == null");
  frame(growing);
  EXPECT_NE(growing->errorMessage->find("EUnknownVariable(g)"), std::string::npos) << *growing->errorMessage;
}

TEST_F(ExpressionLimitsTest, ScriptTracesAreCappedByRunBySecondAndBySize) {
  auto flood = block("var i = 0; while (i < 10000) { trace('x'); i++; } 1");
  EXPECT_EQ(frame(flood), std::vector<double>{1});
  EXPECT_EQ(lines("x"), 100u);
  trace.clear();
  EXPECT_EQ(frame(flood), std::vector<double>{1});
  // The count of dropped lines, 10000 - 100, is written when the next run traces, so it comes
  // first after the clear.
  EXPECT_EQ(trace.messages().at(0),
            "9900 script trace lines dropped: at most 100 a run and 500 a second are written");
  for (int f = 0; f < 5; ++f) frame(flood);
  // The two runs before used 200 of the 500 lines, so five more runs can add only 300. With the
  // 100 written since the clear that makes 400.
  EXPECT_EQ(lines("x"), 400u);  // 500 in the second, whatever the runs
  // The clock moves only here, so the runs so far all fell into one second; now the allowance is
  // full again.
  platform::system::Clock::advance(1000);
  trace.clear();
  frame(flood);
  EXPECT_EQ(lines("x"), 100u);

  trace.clear();
  auto big = block("var s = 'x'; while (s.length < 1048576) s += s; trace(s, s); 1");
  EXPECT_EQ(frame(big), std::vector<double>{1});
  ASSERT_EQ(traced("xxx"), 1u);
  // Both arguments are 1 MiB long, yet they share one line that is cut to a few thousand
  // characters.
  for (const auto& m : trace.messages()) EXPECT_LE(m.size(), 4100u);
}

TEST_F(ExpressionLimitsTest, AHugeTokenIsCutInTheErrorAndTheLog) {
  // The name after the 1 is about ten million characters long and is itself the unexpected token.
  const std::string text = "(1 " + std::string(10u << 20, 'y');
  auto e = block("0");
  trace.clear();
  e->set_expression(text);
  ASSERT_TRUE(e->errorMessage);
  // The error keeps the first 80 characters of the token and marks the cut with an ellipsis.
  EXPECT_EQ(*e->errorMessage, "Unknown error:EUnexpected(" + std::string(80, 'y') + "\u2026)");
  for (const auto& m : trace.messages()) EXPECT_LE(m.size(), 300u) << m.substr(0, 100);
  EXPECT_EQ(frame(e), std::vector<double>{0});  // the program before it runs on
}

}  // namespace
