// The Expression panel on real blocks in the real pop-up: rows of inputs shown by the number of inputs, the
// block's inputs rebuilt while the panel is open, the six start values written as one, the label and formula
// waiting for the commit, wrong saved values, and every edit undone byte for byte through the class's history.
#include <optional>
#include <string>
#include <vector>

#include "editor/panels/ExpressionProperties.hpp"
#include "editor/panels/PanelFixture.hpp"
#include "logic/logic/Expression.hpp"
#include "widgets/components/HBox.hpp"

namespace expression_panels_test {

using com::corvix::components::Component;
using com::corvix::components::InputText;
using com::corvix::components::NumericStepper;
using logic::logic::Expression;
using platform::Dynamic;

using ExpressionPanels = panel_fixture::PanelTest;

// The order matters: position k stands for the letter 'A' + k. Widget names count from 1 and the
// saved start values from 0, so "stepper2" shows input B and the saved "default1".
const char* const kSteppers[] = {"stepper1", "stepper2", "stepper3", "stepper4", "stepper5", "stepper6"};

// Which input rows show, A first: each stepper sits in a row of its own beside its letter.
std::string shownRows(const ui::forms::FormPanel& panel) {
  // A row counts as shown by the visible flag of the stepper's parent, since the letter and the
  // stepper are hidden together through it. Three inputs give "ABC"; a stepper that is missing or
  // has no parent adds no letter.
  std::string shown;
  for (std::size_t k = 0; k < 6; ++k) {
    const auto stepper = panel.widgetAs<NumericStepper>(kSteppers[k]);
    const auto line = stepper ? stepper->get_parent() : nullptr;
    if (line && line->get_visible()) shown += static_cast<char>('A' + k);
  }
  return shown;
}

// An input without a name becomes "-", so the list keeps one entry for each port and the order can
// still be compared.
std::vector<std::string> inputNames(const logic::NodePtr& node) {
  std::vector<std::string> names;
  for (const auto& port : node->inputs) names.push_back(port->name.value_or("-"));
  return names;
}


TEST_F(ExpressionPanels, OpensWithTheRowsOfTheBlocksInputsAndItsOwnHeight) {
  // inputCount is one more than params, because the "eval" input follows the lettered ones: three
  // parameters make four inputs.
  auto e = std::dynamic_pointer_cast<Expression>(block("logic.logic.Expression", Dynamic::record({{"params", 3},
      {"inputCount", 4}, {"expression", "A+B*C"}, {"tag", "sum"}, {"default1", 2.5}})));
  // Checked before the panel opens, since a count the block does not accept would leave it with
  // two inputs and the rows below would fail for another reason.
  ASSERT_EQ(e->get_params(), 3);
  open(e);
  const auto p = panel();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->helpLink, std::optional<std::string>("Expression"));
  EXPECT_EQ(p->h, 160);
  EXPECT_EQ(shownRows(*p), "ABC");
  EXPECT_EQ(row<NumericStepper>("params")->get_value(), 3);
  EXPECT_EQ(row<NumericStepper>("stepper2")->get_value(), 2.5);
  EXPECT_EQ(row<NumericStepper>("stepper2")->get_labelPrecision(), 4);
  EXPECT_EQ(row<InputText>("expr")->get_text(), "A+B*C");
  EXPECT_EQ(row<InputText>("tagText")->get_text(), "sum");
  // Captions beside their widgets, in rows of the column.
  const auto tagLine = row<InputText>("tagText")->get_parent();
  ASSERT_TRUE(std::dynamic_pointer_cast<com::corvix::components::HBox>(tagLine));
  EXPECT_EQ(tagLine->get_parent(), p->vBox);
  ok();
  EXPECT_TRUE(records().empty()) << "opened and closed: nothing written";
}

// Follows one count from 4 to 2, back to 4 and to 2 again, with the panel open throughout. Rows
// and ports change at each step, links are lost for good until an undo, and all of it has to end
// as one record.
TEST_F(ExpressionPanels, FewerInputsHideTheirRowsAndDropTheInputsWithTheirLinksAtOnce) {
  auto e = std::dynamic_pointer_cast<Expression>(block("logic.logic.Expression", Dynamic::record({{"params", 4},
      {"inputCount", 5}, {"default2", 3}, {"default3", 4}})));
  ASSERT_EQ(e->get_params(), 4);
  std::vector<logic::NodePtr> feeds;
  // One source for each lettered input; "eval" stays free. That makes four links, the number the
  // last line expects back.
  for (std::size_t i = 0; i < 4; ++i) {
    feeds.push_back(block("logic.logic.Value", Dynamic(), 200 + 100 * double(i)));
    ASSERT_TRUE(logic::Link::connect(feeds.back()->outputs.at(0), e->inputs.at(i)));
  }
  // Taken after the links are made, so that the undo has to restore them too.
  const std::string before = graphText();
  open(e);
  const auto p = panel();
  int resizes = 0;
  p->addEventListener(ui::nodeproperties::PropertyLayout::RESIZE,
                      platform::events::Listener([&resizes](platform::events::Event&) { ++resizes; }));
  // Notes typed and not yet committed stay through the host's new layout.
  click(p->noteButton);
  p->notes->set_text("keep me");
  const auto params = row<NumericStepper>("params");
  typeNumber(params, "2");
  EXPECT_EQ(shownRows(*p), "AB");
  // Two rows vanish, but the panel asks its host for a new layout just once.
  EXPECT_EQ(resizes, 1);
  // C and D are taken out from before "eval", which stays the last input.
  EXPECT_EQ(inputNames(e), (std::vector<std::string>{"A", "B", "eval"})) << "before the pop-up closes";
  EXPECT_EQ(linkCount(e), 2u);
  // The link must go from the source's list as well, or the output would still point at an input
  // the block no longer has.
  EXPECT_TRUE(feeds[2]->outputs.at(0)->links.empty());
  EXPECT_EQ(p->notes->get_text(), "keep me");
  // Back to four: the rows come back with their values, the inputs without their links.
  params->increment();
  // The second step, from 3 to 4. The steppers kept their 3 and 4 while hidden, but new ports
  // start without links, so the count stays at 2.
  params->increment();
  EXPECT_EQ(shownRows(*p), "ABCD");
  EXPECT_EQ(row<NumericStepper>("stepper3")->get_value(), 3);
  EXPECT_EQ(row<NumericStepper>("stepper4")->get_value(), 4);
  EXPECT_EQ(inputNames(e), (std::vector<std::string>{"A", "B", "C", "D", "eval"}));
  EXPECT_EQ(linkCount(e), 2u);
  typeNumber(params, "2");
  ok();
  EXPECT_EQ(e->get_notes(), std::optional<std::string>("keep me"));
  ASSERT_EQ(records().size(), 1u);
  const std::string after = graphText();
  expectUndoneByteForByte(before, after);
  // The comparison above deals in text; this undo is there to count the live links on the rebuilt
  // inputs.
  cls->behaviors()->undo();
  EXPECT_EQ(linkCount(e), 4u) << "the inputs come back with their links";
}

// An edit of one start value writes the whole set as the steppers hold it. Values in hidden rows
// are written too, including their rounding to what is shown.
TEST_F(ExpressionPanels, AnyInputValueWritesAllSixAsShownHiddenOnesIncluded) {
  auto e = std::dynamic_pointer_cast<Expression>(block("logic.logic.Expression", Dynamic::record({{"params", 1},
      {"inputCount", 2}, {"default0", 1}, {"default4", 0.123456}})));
  const std::string before = graphText();
  open(e);
  EXPECT_EQ(shownRows(*panel()), "A");
  Component::drawAll();  // the steppers show four decimals and keep what they show
  typeNumber(row<NumericStepper>("stepper2"), "7.25");
  // With one parameter only row A shows, yet the 7.25 typed into the hidden second stepper is
  // stored. The fifth value, also hidden and never touched, turns from 0.123456 into 0.1235, its
  // four shown decimals.
  EXPECT_EQ(e->defaults, (Expression::Values{1, 7.25, 0, 0, 0.1235, 0}));
  ok();
  expectUndoneByteForByte(before, graphText());
}

// Both texts stay in their fields until ok(), and the formula is compiled with the commit. A
// formula that does not compile is still stored as typed, so the user finds it again.
TEST_F(ExpressionPanels, LabelAndFormulaWaitForTheCommitAndAnEmptyFormulaShowsEmpty) {
  struct Case {
    const char* typed;
    std::optional<std::string> stored;
    const char* status;
    bool program;  // a failed compile keeps the last one
    bool error;
  };
  // An empty field is stored as no formula at all, which drops the program without counting as an
  // error. "A*(" does not compile: the text is stored and an error is set, but the program made
  // from "A+B" stays.
  const Case cases[] = {
      {"", std::nullopt, "empty", false, false},
      {"A*2", std::string("A*2"), "A*2", true, false},
      {"A*(", std::string("A*("), "A*(", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    trace.clear();
    // Every round begins with a formula that compiles, so there is an earlier program to be
    // dropped, replaced or kept.
    auto e = std::dynamic_pointer_cast<Expression>(block("logic.logic.Expression", Dynamic::record({{"expression", "A+B"}, {"tag", "old"}})));
    const std::string before = graphText();
    open(e);
    type(row<InputText>("expr"), c.typed);
    type(row<InputText>("tagText"), "new");
    EXPECT_EQ(e->get_expression(), std::optional<std::string>("A+B")) << "not before the commit";
    EXPECT_EQ(e->get_tag(), std::optional<std::string>("old"));
    ok();
    EXPECT_EQ(e->get_expression(), c.stored);
    EXPECT_EQ(e->get_status(), std::optional<std::string>(c.status));
    EXPECT_EQ(e->get_tag(), std::optional<std::string>("new"));
    EXPECT_EQ(e->program != nullptr, c.program);
    EXPECT_EQ(e->errorMessage.has_value(), c.error);
    if (!c.stored) {
      EXPECT_TRUE(trace.contains("um, not going to bother compiling null..."));
    }
    expectUndoneByteForByte(before, graphText());
  }
}

// Whatever was wrong in the record, the panel opens on rows A and B, reports it in the trace and
// writes nothing at an untouched commit.
TEST_F(ExpressionPanels, WrongSavedValuesAreTracedOpenOnDefaultsAndAreNotWrittenUnasked) {
  // 1 << 20 is 1048576 digits, and the two characters "A+" make it the 1048578 bytes named in the
  // expected message.
  const std::string huge = "A+" + std::string(1 << 20, '1');
  struct Case {
    const char* what;
    Dynamic record;
    const char* traced;
    const char* shown;
    const char* formula;  // what the formula field opens with
  };
  // The third record gives 5 parameters without an inputCount to match, so the two counts
  // contradict each other. In the last, only the start value is wrong, and the good formula "A"
  // still reaches its field; the oversized one opens as an empty field.
  const Case cases[] = {
      {"a 1 MB formula", Dynamic::record({{"expression", huge}}), "expr is 1048578 bytes", "AB", ""},
      {"nine inputs", Dynamic::record({{"params", 9}, {"inputCount", 10}}), "refusing \"inputCount\" 10", "AB", ""},
      {"a count the ports deny", Dynamic::record({{"params", 5}}), "saved with 5 parameters", "AB", ""},
      {"a start value of no number", Dynamic::record({{"default0", "abc"}, {"expression", "A"}}), "beyond the stepper's reach", "AB", "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared before the block is made, because a complaint may come from reading the record or
    // from opening the panel, and both should count.
    trace.clear();
    auto b = block("logic.logic.Expression", c.record);
    // Taken after the record has been read, so it holds what the block made of it; the test is
    // whether the panel changes that.
    const std::string before = text(b);
    open(b);
    EXPECT_TRUE(trace.contains(c.traced));
    EXPECT_EQ(shownRows(*panel()), c.shown);
    EXPECT_EQ(row<InputText>("expr")->get_text(), c.formula);
    ok();
    EXPECT_EQ(text(b), before) << "nothing written unasked";
  }
  EXPECT_TRUE(records().empty());
}

}  // namespace expression_panels_test
