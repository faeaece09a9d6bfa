// The Number, Switch and Toggle panels on real blocks in the real pop-up: their rows, what each edit writes and
// when, links dropped by a change of kind, and every edit undone byte for byte through the class's history.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "editor/panels/LogicStateProperties.hpp"
#include "editor/panels/PanelFixture.hpp"
#include "logic/logic/FlipFlop.hpp"
#include "logic/logic/Switch.hpp"
#include "logic/logic/Value.hpp"
#include "platform/system/Num.hpp"
#include "support/TestPageBridge.hpp"
#include "widgets/components/VBox.hpp"
#include "widgets/IconButton.hpp"

namespace logic_state_panels_test {

using com::corvix::components::CheckBox;
using com::corvix::components::ComboBox;
using com::corvix::components::InputText;
using com::corvix::components::NumericStepper;
using com::corvix::components::RadioButton;
using logic::logic::FlipFlop;
using logic::logic::Switch;
using logic::logic::Value;
using platform::Dynamic;

using LogicStatePanels = panel_fixture::PanelTest;

// Opens the blocks without a saved record, so the rows show their defaults: Number at 0 without
// rounding, Switch off and of kind Number, Toggle looping with its first button chosen. The frame
// parts shared by the panels are checked in the same loop: the notes at the end, the two button
// labels and the help call.
TEST_F(LogicStatePanels, EachBlockOpensItsOwnTableOfRowsUnderTheFrame) {
  struct Case {
    const char* path;
    const char* help;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"logic.logic.Value", "Number",
       {"row: kind:caption field:- value:Label:", "row: kind:text field:tagText value:",
        "row: kind:caption field:- value:Current value:", "row: kind:stepper field:stepper value:0",
        "row: kind:choice field:roundMode value:No Rounding"}},
      {"logic.logic.Switch", "Switch",
       {"row: kind:radio field:on value:false", "row: kind:radio field:off value:true",
        "row: kind:caption field:- value:Type:", "row: kind:choice field:type value:Number"}},
      {"logic.logic.FlipFlop", "Toggle",
       {"row: kind:check field:loop value:true", "row: kind:radio field:radio1 value:true",
        "row: kind:radio field:radio2 value:false"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto b = block(c.path);
    auto props = open(b);
    const auto p = expectPanel(c.rows, c.help);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->fadeBG);
    // The rows, then the header with Help and Note, then the hidden notes; h is the column's height then + 45.
    const auto& column = *p->vBox;
    // Stops before the lookup of the last child, which would ask for index -1 in an empty column.
    ASSERT_GE(column.get_numChildren(), 2);
    EXPECT_EQ(column.getChildAt(column.get_numChildren() - 1), p->notes);
    EXPECT_FALSE(p->notes->get_visible());
    EXPECT_EQ(p->helpButton->get_label(), "Help");
    EXPECT_EQ(p->noteButton->get_label(), "Note");
    // The height is the column's plus 45, so anything above 45 means the rows were laid out and
    // have a height.
    EXPECT_GT(p->h, 45);
    // Help asks the page for the panel's help.
    const auto page = pagetest::TestPageBridge::install();
    // The page was installed anew for this case, so its one call is this click's, and its argument
    // must be the help key the panel was opened with.
    click(p->helpButton);
    ASSERT_EQ(page->calls.size(), 1u);
    EXPECT_EQ(page->calls[0].name, "showSnippet");
    EXPECT_EQ(page->calls[0].args.at(0).toText(), c.help);
    // Takes the test page out again before the pop-up closes, so the commit and the next case do
    // not report to it.
    platform::app::PageBridge::install(nullptr);
    ok();
    EXPECT_TRUE(records().empty()) << "opened and closed: nothing written";
  }
}

TEST_F(LogicStatePanels, NumberWritesItsLabelAndRoundedStepsAtOnceAndTheStepperItselfAtCommit) {
  auto b = std::dynamic_pointer_cast<Value>(block("logic.logic.Value", Dynamic::record({{"startVal", 3}, {"tag", "hp"}, {"roundMode", 1}})));
  const std::string before = graphText();
  open(b);
  const auto stepper = row<NumericStepper>("stepper");
  EXPECT_EQ(stepper->get_value(), 3);
  EXPECT_EQ(row<InputText>("tagText")->get_text(), "hp");
  type(row<InputText>("tagText"), "health");
  EXPECT_EQ(b->get_tag(), std::optional<std::string>("health"));
  // A typical leftover of binary arithmetic; rounding to the shown decimals turns it into a plain
  // 0.3.
  typeNumber(stepper, "0.30000000000000004");
  EXPECT_EQ(b->get_startVal(), 0.3) << "rounded to the shown decimals while open";
  typeNumber(stepper, "4.123456");
  EXPECT_EQ(b->get_startVal(), 4.1235);
  ok();
  EXPECT_EQ(b->get_startVal(), 4.123456) << "the commit stores the stepper's own value";
  // The label and both numbers typed are gathered in one record, so a single undo takes them all
  // back.
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());
}

// Rounding to four decimals by scaling would multiply by 10000, and 1e305 times 10000 is 1e309,
// past the largest double of about 1.8e308. The result would be infinity, so such values have to
// be stored unrounded, both at once and at commit.
TEST_F(LogicStatePanels, NumberStartValuesTooLargeToRoundAreStoredAsTypedAndSavedAsNumbers) {
  for (const char* typed : {"1e305", "-1.5e307", "1.5e308"}) {
    SCOPED_TRACE(typed);
    const double value = platform::system::num::parseFloat(typed);
    auto b = std::dynamic_pointer_cast<Value>(block("logic.logic.Value", Dynamic::record({{"startVal", 2}, {"roundMode", 1}})));
    const std::string before = graphText();
    open(b);
    typeNumber(row<NumericStepper>("stepper"), typed);
    EXPECT_EQ(b->get_startVal(), value) << "at once";
    ok();
    EXPECT_EQ(b->get_startVal(), value) << "at commit";
    const std::string saved = text(b);
    // JSON has no infinity, so a start value that overflowed could not be saved as a number; a
    // null here would mean it was lost on saving.
    EXPECT_EQ(saved.find("\"startVal\":null"), std::string::npos) << saved;
    EXPECT_EQ(platform::dynamic::Json::parse(saved)->field("startVal").toNumber(), value);
    // Opened again, the stepper shows it.
    open(b);
    EXPECT_EQ(row<NumericStepper>("stepper")->get_value(), value);
    ok();
    expectUndoneByteForByte(before, graphText());
  }
}

// Choosing a mode changes how the next store rounds, not the value already stored: 4.25 stays
// until 4.75 is typed, which becomes 5. The commit is a store as well, so in the second part the
// choice alone turns 4.25 into 4 at ok().
TEST_F(LogicStatePanels, NumberRoundingIsWrittenAtOnceAndAppliedByTheNextStoreOfTheStartValue) {
  auto b = std::dynamic_pointer_cast<Value>(block("logic.logic.Value", Dynamic::record({{"startVal", 4.25}, {"roundMode", 1}})));
  const std::string before = graphText();
  open(b);
  choose(row<ComboBox>("roundMode"), 1);
  EXPECT_EQ(b->roundMode, Value::ROUND_NEAREST);
  EXPECT_EQ(b->get_startVal(), 4.25) << "the stored value is not rounded by the choice";
  typeNumber(row<NumericStepper>("stepper"), "4.75");
  EXPECT_EQ(b->get_startVal(), 5);
  ok();
  EXPECT_EQ(b->get_startVal(), 5);
  const std::string after = graphText();
  // The saved start value comes back as saved, whatever the mode the block has at that moment.
  expectUndoneByteForByte(before, after);
  // The value is 5 here because the undo check above ends with the edit in force again; the undo
  // that follows is a separate step.
  EXPECT_EQ(b->get_startVal(), 5);
  cls->behaviors()->undo();
  // Undo must put the value back without rounding it: sent through the nearest mode, 4.25 would
  // come back as 4.
  EXPECT_EQ(b->get_startVal(), 4.25);
  EXPECT_EQ(b->roundMode, Value::ROUND_NONE);

  // Only the mode chosen: the commit stores the start value again, through the new mode. A value the stepper
  // could not show is not stored by it.
  struct Case {
    Dynamic startVal;
    double stored;
  };
  for (const Case& c : {Case{4.25, 4}, Case{-2.5, -2}, Case{"abc", std::nan("")}}) {
    SCOPED_TRACE(c.startVal.toText());
    auto d = std::dynamic_pointer_cast<Value>(block("logic.logic.Value", Dynamic::record({{"startVal", c.startVal}, {"roundMode", 1}})));
    const double was = d->get_startVal();
    open(d);
    choose(row<ComboBox>("roundMode"), 1);
    // NaN is unequal to itself, so an equality check would fail even with the value untouched.
    if (!std::isnan(was)) {
      EXPECT_EQ(d->get_startVal(), was) << "not before the commit";
    }
    ok();
    if (std::isnan(c.stored)) {
      EXPECT_TRUE(std::isnan(d->get_startVal()));
    } else {
      EXPECT_EQ(d->get_startVal(), c.stored);
    }
  }
}

// Links feed into input 2, trigger into input 1 and output 0 into sink. A change of kind breaks
// the first and the last, as they carry the switched value, and spares the trigger, so the count
// goes from 3 to 1.
TEST_F(LogicStatePanels, SwitchPositionIsWrittenAtOnceAndAnotherKindDropsTheLinksOfInAndOutTillUndone) {
  auto s = std::dynamic_pointer_cast<Switch>(block("logic.logic.Switch"));
  auto feed = block("logic.logic.Value", Dynamic(), 200), sink = block("logic.logic.Value", Dynamic(), 400);
  auto trigger = block("logic.logic.Value", Dynamic(), 600);
  ASSERT_TRUE(logic::Link::connect(feed->outputs.at(0), s->inputs.at(2)));
  ASSERT_TRUE(logic::Link::connect(s->outputs.at(0), sink->inputs.at(0)));
  ASSERT_TRUE(logic::Link::connect(trigger->outputs.at(0), s->inputs.at(1)));  // "on" keeps its link
  const std::string before = graphText();
  open(s);
  click(row<RadioButton>("on"));
  EXPECT_TRUE(s->get_on());
  EXPECT_FALSE(row<RadioButton>("off")->get_selected());
  // Picking the kind the block already has must not count as a change, or its links would be lost
  // for nothing.
  choose(row<ComboBox>("type"), 0);  // Number again: every link stays
  EXPECT_EQ(linkCount(s), 3u);
  choose(row<ComboBox>("type"), 1);  // Text
  // The position in the choice is not the data type: item 1, Text, is type 1, while item 0,
  // Number, is type 2.
  EXPECT_EQ(s->get_dataType(), 1);
  EXPECT_EQ(linkCount(s), 1u) << "dropped at once, before the pop-up closes";
  EXPECT_EQ(s->inputs.at(2)->dataType, 1);
  ok();
  ASSERT_EQ(records().size(), 1u);
  // The two dropped links are kept in the history record, because the block's own settings would
  // not be enough to reconnect them on undo.
  EXPECT_EQ(records().back().field("links").length(), 2u);
  const std::string after = graphText();
  expectUndoneByteForByte(before, after);
  cls->behaviors()->undo();
  EXPECT_EQ(linkCount(s), 3u);
  EXPECT_EQ(s->get_dataType(), 2);

  // Text and back to Number: the block's record is as it was, its links are not; the entry brings them back.
  const std::size_t edits = cls->behaviors()->history->get_position();
  open(s);
  choose(row<ComboBox>("type"), 1);
  choose(row<ComboBox>("type"), 0);
  ok();
  // The kind ends where it began, so comparing the block's settings alone would find no edit and
  // leave no way to recover the links; the entry is needed for them.
  EXPECT_EQ(cls->behaviors()->history->get_position(), edits + 1);
  EXPECT_EQ(linkCount(s), 1u);
  cls->behaviors()->undo();
  EXPECT_EQ(graphText(), before);
}

// A click on any control writes both settings, with the start taken from the first button:
// selected gives 0, otherwise 1. A saved start of 5 selects neither button, so ticking loop alone
// already turns it into 1.
TEST_F(LogicStatePanels, ToggleWritesBothSettingsOnAnyClickAndAStartOfNeitherOutputOpensWithNoButton) {
  auto t = std::dynamic_pointer_cast<FlipFlop>(block("logic.logic.FlipFlop", Dynamic::record({{"loop", false}, {"initialState", 5}})));
  const std::string before = graphText();
  open(t);
  EXPECT_FALSE(row<CheckBox>("loop")->get_selected());
  EXPECT_FALSE(row<RadioButton>("radio1")->get_selected());
  EXPECT_FALSE(row<RadioButton>("radio2")->get_selected());
  EXPECT_TRUE(trace.contains("radio1/radio2 5 is none of its buttons"));
  EXPECT_EQ(t->initialState, 5) << "nothing written on opening";
  click(row<CheckBox>("loop"));
  EXPECT_TRUE(t->loop);
  EXPECT_EQ(t->initialState, 1) << "no start button selected stores the second";
  click(row<RadioButton>("radio1"));
  EXPECT_EQ(t->initialState, 0);
  EXPECT_TRUE(t->loop);
  ok();
  // Undo must bring back the 5 as it was saved, although no button can show it.
  expectUndoneByteForByte(before, graphText());
}

}  // namespace logic_state_panels_test
