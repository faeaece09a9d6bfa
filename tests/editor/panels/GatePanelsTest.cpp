// The Gate, Filter, Router, Repeater, Random and Function panels on real blocks in the real pop-up: their rows,
// what each edit writes and when, outputs dropped with their links while the panel is open, saved records of
// wrong values, and every edit undone byte for byte through the class's history.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "editor/panels/GateProperties.hpp"
#include "editor/panels/PanelFixture.hpp"
#include "editor/panels/Panels.hpp"
#include "logic/logic/Filter.hpp"
#include "logic/logic/Function.hpp"
#include "logic/logic/Gate.hpp"
#include "logic/logic/Random.hpp"
#include "logic/logic/Repeater.hpp"
#include "logic/logic/Router.hpp"

namespace gate_panels_test {

using com::corvix::components::ComboBox;
using com::corvix::components::NumericStepper;
using com::corvix::components::PushButton;
using com::corvix::components::RadioButton;
using logic::logic::Filter;
using logic::logic::Function;
using logic::logic::Gate;
using logic::logic::GateType;
using logic::logic::Random;
using logic::logic::Repeater;
using logic::logic::Router;
using platform::Dynamic;

// Each test builds real blocks, opens their panel with open(), drives the controls found by row(),
// and closes with ok(), which runs the panel's commit. The block's own fields are read before and
// after that commit, because the panels differ: gate buttons, Router modes and steppers write at
// once, while the Filter and Function lists wait. Tests of undo take graphText() before the first
// edit and hand it with the later text to expectUndoneByteForByte, so that snapshot has to come
// first. Tests of untouched panels compare the block's text and expect no history record.
class GatePanels : public panel_fixture::PanelTest {
 protected:
  // A toggle pressed and released over itself: it flips, then its click listeners run.
  static void press(const std::shared_ptr<PushButton>& button) {
    // The flip has to come before the click, so that the panel's listener finds the button in its
    // new state. Pressing a button that is already down therefore hands the listener one that is
    // up, the case the gate test needs.
    button->set_selected(!button->get_selected());
    click(button);
  }
};

// Joins the captured messages one to a line for a failure text. The test streams it into an
// expectation, so it runs only when that expectation fails.
std::string lines(const platform::system::TraceCapture& capture) {
  std::string all;
  for (const auto& line : capture.messages()) all += line + "\n";
  return all;
}

// These are the row fields of the six gate buttons, in the order the panel lists them. The gate
// test's list of pressed buttons comes out in this order too.
const char* const kGateFields[] = {"and", "or", "nand", "nor", "xor", "xnor"};

TEST_F(GatePanels, EachBlockOpensItsOwnTableOfRowsAndClosedUntouchedWritesNothing) {
  struct Case {
    const char* path;
    const char* help;
    std::vector<std::string> rows;
    std::int32_t h;  // 0: the column's height + 45
  };
  // The blocks are made without a record, so the values in these rows are the classes' own
  // defaults, such as 2 routes for the Router and 0 to 10 for Random.
  const Case cases[] = {
      {"logic.logic.Gate", "LogicGate",
       {"row: kind:radio field:and value:true", "row: kind:radio field:or value:false",
        "row: kind:radio field:nand value:false", "row: kind:radio field:nor value:false",
        "row: kind:radio field:xor value:false", "row: kind:radio field:xnor value:false"},
       320},
      {"logic.logic.Filter", "Filter",
       {"row: kind:choice field:mode value:greater than", "row: kind:stepper field:stepper value:0"}, 0},
      {"logic.logic.Router", "Router",
       {"row: kind:radio field:none value:true", "row: kind:radio field:auto value:false",
        "row: kind:radio field:rand value:false", "row: kind:caption field:- value:Available Routes:",
        "row: kind:stepper field:stepper value:2"},
       0},
      {"logic.logic.Repeater", "Repeater",
       {"row: kind:caption field:- value:Repeat count", "row: kind:stepper field:stepper value:0"}, 0},
      {"logic.logic.Random", "Random",
       {"row: kind:caption field:- value:Min value:", "row: kind:stepper field:stepperMin value:0",
        "row: kind:caption field:- value:Max value:", "row: kind:stepper field:stepperMax value:10"},
       0},
      {"logic.logic.Function", "logic-math-function", {"row: kind:choice field:mode value:Sine"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto b = block(c.path);
    // Taken before the panel opens, so a write made by opening alone would show in the comparison
    // after ok().
    const std::string before = text(b);
    open(b);
    const auto p = expectPanel(c.rows, c.help);
    ASSERT_TRUE(p);
    // Only the gate has a fixed height, 320. For the others the height follows the column, so the
    // test asks only that the column adds something to the 45.
    if (c.h) EXPECT_EQ(p->h, c.h);
    else EXPECT_GT(p->h, 45);
    ok();
    EXPECT_TRUE(records().empty()) << "opened and closed: nothing written";
    EXPECT_EQ(text(b), before);
  }
  // The gate's buttons: 150 × 40 toggles at x 20, in the column.
  auto gate = block("logic.logic.Gate");
  open(gate);
  for (const char* field : kGateFields) {
    const auto button = row<PushButton>(field);
    EXPECT_TRUE(button->get_toggle());
    EXPECT_EQ(button->get_x(), 20);
    EXPECT_EQ(button->get_width(), 150);
    EXPECT_EQ(button->get_height(), 40);
    EXPECT_EQ(button->get_parent(), panel()->vBox);
  }
}

TEST_F(GatePanels, GateButtonsWriteAtOnceAndExactlyOneStaysDownAfterAnyClick) {
  // Starts from OR rather than the default AND, so the first check proves that the panel read the
  // saved type.
  auto gate = std::dynamic_pointer_cast<Gate>(block("logic.logic.Gate", Dynamic::record({{"gateType", "OR"}})));
  const std::string before = graphText();
  open(gate);
  // Reads all six buttons instead of the one just pressed, so that two buttons down, or none,
  // fails the comparison as well.
  const auto down = [&] {
    std::vector<std::string> fields;
    for (const char* field : kGateFields)
      if (row<PushButton>(field)->get_selected()) fields.emplace_back(field);
    return fields;
  };
  EXPECT_EQ(down(), std::vector<std::string>{"or"});
  press(row<PushButton>("nor"));
  EXPECT_EQ(down(), std::vector<std::string>{"nor"});
  EXPECT_EQ(gate->get_gateType(), GateType::NOR) << "written at once";
  EXPECT_TRUE(gate->get_active()) << "NOR checks every frame";
  EXPECT_EQ(gate->get_status(), std::optional<std::string>("NOR"));
  // Again on the one that is down: the toggle goes up, the panel puts it down again and writes it again.
  gate->set_status(std::string("stale"));
  // The press turns "nor" from down to up before the listener runs. The status was set to "stale"
  // just before, so finding "NOR" there again shows that the type was really written a second time
  // and not skipped as unchanged.
  press(row<PushButton>("nor"));
  EXPECT_EQ(down(), std::vector<std::string>{"nor"});
  EXPECT_EQ(gate->get_gateType(), GateType::NOR);
  EXPECT_EQ(gate->get_status(), std::optional<std::string>("NOR"));
  press(row<PushButton>("and"));
  EXPECT_EQ(down(), std::vector<std::string>{"and"});
  EXPECT_FALSE(gate->get_active());
  ok();
  // Three presses between open() and ok() make one history record, so a single undo takes the gate
  // from AND straight back to OR.
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());
}

TEST_F(GatePanels, RouterDropsSurplusOutputsWithTheirLinksAtOnceAndKeepsAModeNoButtonShows) {
  // Mode 1 is the one the "auto" button stands for, as the check after opening shows.
  auto router = std::dynamic_pointer_cast<Router>(block("logic.logic.Router", Dynamic::record({{"routes", 4}, {"mode", 1}})));
  std::vector<logic::NodePtr> sinks;
  for (int i = 0; i < 4; ++i) {
    sinks.push_back(block("logic.logic.Repeater", Dynamic(), 200 + 100 * i));
    // Each output gets a sink of its own, so the test can tell which output was dropped: going
    // from 4 routes to 3 must empty the input of sinks[3] and leave three links on the router.
    ASSERT_TRUE(logic::Link::connect(router->outputs.at(static_cast<std::size_t>(i)), sinks.back()->inputs.at(0)));
  }
  const std::string before = graphText();
  open(router);
  const auto stepper = row<NumericStepper>("stepper");
  EXPECT_EQ(stepper->get_value(), 4);
  EXPECT_TRUE(row<RadioButton>("auto")->get_selected());
  stepper->decrement();
  EXPECT_EQ(router->get_routes(), 3);
  // Fatal on purpose: the outputs are checked before ok(), since the panel has to drop the surplus
  // one at the step itself and not at the commit.
  ASSERT_EQ(router->outputs.size(), 3u) << "before the pop-up closes";
  EXPECT_TRUE(sinks[3]->inputs.at(0)->links.empty());
  EXPECT_EQ(linkCount(router), 3u);
  click(row<RadioButton>("rand"));
  EXPECT_EQ(router->mode, Router::MODE_RAND);
  ok();
  ASSERT_EQ(records().size(), 1u);
  const std::string after = graphText();
  expectUndoneByteForByte(before, after);
  // The text comparison covers the saved form only. This undo checks the live objects the test
  // still holds: the same router has four outputs again and the same sink has its link.
  cls->behaviors()->undo();
  EXPECT_EQ(router->outputs.size(), 4u);
  EXPECT_EQ(sinks[3]->inputs.at(0)->links.size(), 1u) << "the fourth output's link comes back with it";
  cls->behaviors()->redo();

  // A mode that is none of the three opens with no button and is kept by the commit.
  auto odd = std::dynamic_pointer_cast<Router>(block("logic.logic.Router", Dynamic::record({{"mode", 7}}), 800));
  open(odd);
  for (const char* field : {"none", "auto", "rand"}) EXPECT_FALSE(row<RadioButton>(field)->get_selected()) << field;
  // A real edit makes the commit write something, so the mode 7 found afterwards was kept through
  // a write. The routes go from the default 2 to 3.
  row<NumericStepper>("stepper")->increment();
  ok();
  EXPECT_EQ(odd->mode, 7);
  EXPECT_EQ(odd->get_routes(), 3);
}

TEST_F(GatePanels, FilterComparisonWaitsForTheCommitOrTheNextStepOfItsValue) {
  // Neither value is a default, so the stepper's 5 and the comparison "equal to" can only come
  // from the record.
  auto filter = std::dynamic_pointer_cast<Filter>(block("logic.logic.Filter", Dynamic::record({{"gateVal", 5}, {"mode", "equal to"}})));
  const std::string before = graphText();
  open(filter);
  EXPECT_EQ(row<NumericStepper>("stepper")->get_value(), 5);
  choose(row<ComboBox>("mode"), 0);  // less than
  EXPECT_EQ(filter->get_mode(), Filter::FILTER_EQUAL_TO) << "not before the commit";
  ok();
  EXPECT_EQ(filter->get_mode(), Filter::FILTER_LESS_THAN);
  // The status joins the comparison and the value, so it shows that the commit used the new choice
  // together with the untouched 5.
  EXPECT_EQ(filter->get_status(), std::optional<std::string>("less than 5"));
  expectUndoneByteForByte(before, graphText());

  // A step of the value commits: the comparison chosen before it goes with it.
  open(filter);
  choose(row<ComboBox>("mode"), 5);
  // Typing a value commits the panel, which carries along the comparison chosen one line earlier;
  // both are checked before ok(). The fraction stays, as 2.5 shows, unlike in the whole-number
  // steppers of Repeater and Random.
  typeNumber(row<NumericStepper>("stepper"), "2.5");
  EXPECT_EQ(filter->gateVal, 2.5);
  EXPECT_EQ(filter->get_mode(), Filter::FILTER_GREATER_THAN_OR_EQUAL_TO);
  EXPECT_EQ(filter->get_status(), std::optional<std::string>("greater than or equal to 2.5"));
  ok();
  // One record for each opening. In the second, the step's own commit and the one from ok() count
  // as a single edit.
  EXPECT_EQ(records().size(), 2u);
}

TEST_F(GatePanels, FunctionWaitsForTheCommitAndShowsItsName) {
  auto fn = std::dynamic_pointer_cast<Function>(block("logic.logic.Function", Dynamic::record({{"mode", "Tangent"}})));
  const std::string before = graphText();
  open(fn);
  EXPECT_EQ(row<ComboBox>("mode")->get_labelButton()->get_label(), "Tangent");
  choose(row<ComboBox>("mode"), 6);
  // The list's label may already have changed, but the block still holds Tangent. This panel has
  // no stepper that could commit early, so the choice waits for ok().
  EXPECT_EQ(fn->get_mode(), Function::FUNCTION_TAN);
  ok();
  EXPECT_EQ(fn->get_mode(), Function::FUNCTION_ABS);
  EXPECT_EQ(fn->get_status(), std::optional<std::string>("Absolute Value"));
  expectUndoneByteForByte(before, graphText());
}

TEST_F(GatePanels, WholeNumberSteppersTruncateTowardZeroAndRandomBoundsAreStoredAsEntered) {
  struct Case {
    const char* typed;
    std::int32_t stored;
  };
  // The negative case separates truncation from its neighbours: -2.7 becomes -2, where rounding or
  // flooring would give -3. Likewise 2.7 becomes 2, where rounding would give 3.
  for (const Case& c : {Case{"2.7", 2}, Case{"-2.7", -2}, Case{"12", 12}}) {
    SCOPED_TRACE(c.typed);
    auto repeater = std::dynamic_pointer_cast<Repeater>(block("logic.logic.Repeater"));
    open(repeater);
    typeNumber(row<NumericStepper>("stepper"), c.typed);
    EXPECT_EQ(repeater->repeatCount, c.stored) << "at once";
    ok();
    // Checked again after closing, because the commit must not put back or change the number
    // already stored.
    EXPECT_EQ(repeater->repeatCount, c.stored);
  }

  auto random = std::dynamic_pointer_cast<Random>(block("logic.logic.Random", Dynamic::record({{"min", 1}, {"max", 10}})));
  const std::string before = graphText();
  open(random);
  typeNumber(row<NumericStepper>("stepperMin"), "12.9");
  // 12.9 is cut to 12, which is above the maximum of 10. The panel neither swaps the bounds nor
  // limits one by the other, so the reversed pair stays.
  EXPECT_EQ(random->min, 12);
  EXPECT_EQ(random->max, 10);
  EXPECT_EQ(random->get_status(), std::optional<std::string>("12-10"));
  typeNumber(row<NumericStepper>("stepperMax"), "-3.5");
  EXPECT_EQ(random->max, -3);
  // The status is the minimum, a dash and the maximum. With 12 and -3 the second dash is the minus
  // sign.
  EXPECT_EQ(random->get_status(), std::optional<std::string>("12--3"));
  ok();
  expectUndoneByteForByte(before, graphText());
}

TEST_F(GatePanels, BoundsSetAfterTheValueOpenAtTheNearestBoundAndWriteNothingUnasked) {
  // Bounds before the value are the Router's (above); a table of its own shows them after it.
  static const ui::forms::Table table = ui::forms::Form<Repeater>("Repeater")
                                            .stepper("stepper", 0, 0, 1)
                                            .member(&Repeater::repeatCount)
                                            .bounds(0, 5, ui::forms::BoundsOrder::afterValue)
                                            .table();
  // Puts this table in place of the Repeater's usual panel for the blocks opened below. The lambda
  // needs no capture because the table is static, which also keeps it alive for as long as the
  // registration may use it.
  ui::nodeproperties::registerPropertyUI("logic.logic.Repeater", [](const logic::NodePtr& node) {
    return ui::forms::FormPanel::create(node, table);
  });
  // The saved 9 lies outside 0..5, so the stepper shows 5 while the block keeps 9 until someone
  // edits it.
  auto repeater = std::dynamic_pointer_cast<Repeater>(block("logic.logic.Repeater", Dynamic::record({{"repeatCount", 9}})));
  open(repeater);
  EXPECT_EQ(row<NumericStepper>("stepper")->get_value(), 5);
  ok();
  EXPECT_EQ(repeater->repeatCount, 9);
  EXPECT_TRUE(records().empty());
  open(repeater);
  // The step starts from the shown 5 and not from the stored 9, so the block gets 4 and not 8.
  row<NumericStepper>("stepper")->decrement();
  EXPECT_EQ(repeater->repeatCount, 4);
  ok();
}

TEST_F(GatePanels, WrongSavedValuesAreTracedOpenOnDefaultsAndAreNotWrittenUnasked) {
  struct Case {
    const char* path;
    Dynamic record;
    const char* traced;  // by the block's record or the panel
    std::vector<std::string> rows;
  };
  // Wrong values are met in different ways. An unknown gate type or function opens on the default,
  // an unknown Filter mode opens with nothing chosen, and a number of routes outside 2..32 opens
  // at the nearer bound, so 1 shows 2 and 1e9 shows 32.
  const Case cases[] = {
      {"logic.logic.Gate", Dynamic::record({{"gateType", "MAYBE"}}), "unknown gateType \"MAYBE\"",
       {"row: kind:radio field:and value:true", "row: kind:radio field:or value:false",
        "row: kind:radio field:nand value:false", "row: kind:radio field:nor value:false",
        "row: kind:radio field:xor value:false", "row: kind:radio field:xnor value:false"}},
      {"logic.logic.Router", Dynamic::record({{"routes", 1e9}}), "1000000000 routes",
       {"row: kind:radio field:none value:true", "row: kind:radio field:auto value:false",
        "row: kind:radio field:rand value:false", "row: kind:caption field:- value:Available Routes:",
        "row: kind:stepper field:stepper value:32"}},
      {"logic.logic.Router", Dynamic::record({{"routes", 1}}), "stepper 1 is outside 2..32; it opens at 2",
       {"row: kind:radio field:none value:true", "row: kind:radio field:auto value:false",
        "row: kind:radio field:rand value:false", "row: kind:caption field:- value:Available Routes:",
        "row: kind:stepper field:stepper value:2"}},
      {"logic.logic.Filter", Dynamic::record({{"gateVal", "abc"}, {"mode", "sideways"}}),
       "has the mode \"sideways\", none of its list",
       {"row: kind:choice field:mode value:none", "row: kind:stepper field:stepper value:0"}},
      {"logic.logic.Filter", Dynamic::record({{"gateVal", std::nan("")}}), "no usable \"gateVal\"",
       {"row: kind:choice field:mode value:greater than", "row: kind:stepper field:stepper value:0"}},
      {"logic.logic.Function", Dynamic::record({{"mode", "Cube Root"}}), "[Function.mode] bad mode set:Cube Root",
       {"row: kind:choice field:mode value:Sine"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + std::string(" ") + platform::dynamic::Json::stringify(c.record));
    // Cleared before the block is built, not just before the panel opens, because some of the
    // expected messages come from reading the record.
    trace.clear();
    auto b = block(c.path, c.record);
    // Taken once the block is built, so whatever reading the record did to a wrong value is
    // already in it, and only a write by the panel can make the texts differ.
    const std::string before = text(b);
    open(b);
    EXPECT_TRUE(trace.contains(c.traced)) << lines(trace);
    EXPECT_EQ(panel()->describeRows(), c.rows);
    ok();
    EXPECT_EQ(text(b), before) << "nothing written unasked";
  }
  EXPECT_TRUE(records().empty());
}

}  // namespace gate_panels_test
