// The list blocks' panels on real blocks in the real pop-up: the start-list editors (where Add puts a value and
// what it selects, what reaches the block and when), the delay stepper's floor, the operation panels' status and
// the "Sort text as numbers" box that only Sort enables, saved records of the wrong shape, and every edit undone
// byte for byte through the class's history.
#include <string>
#include <vector>

#include "editor/panels/ListProperties.hpp"
#include "editor/panels/PanelFixture.hpp"
#include "editor/panels/Panels.hpp"
#include "logic/data/ListBlock.hpp"
#include "logic/data/ListEach.hpp"
#include "logic/data/ListModify.hpp"
#include "logic/data/ListOrder.hpp"
#include "platform/display/Sprite.hpp"
#include "widgets/components/ListItem.hpp"
#include "widgets/components/ScrollBar.hpp"

namespace list_panels_test {

using com::corvix::components::CheckBox;
using com::corvix::components::List;
using com::corvix::components::NumericStepper;
using com::corvix::components::RadioButton;
using logic::data::ListBlock;
using logic::data::ListEach;
using logic::data::ListModify;
using logic::data::ListOrder;
using platform::Dynamic;
using ui::nodeproperties::ListEditorRow;

// Puts list blocks through one round per test: build a block with block(), open its panel with
// open(), find its controls with row(), work them, then close with ok(). That order matters, since
// the controls looked up belong to the panel just opened. Checks made before ok() show what an
// edit writes at once, and checks after it show what the commit writes. Tests that undo take
// graphText() before opening, because that text is what the history has to bring back.
class ListPanels : public panel_fixture::PanelTest {
 protected:
  // A click on the row of the list that shows item `index`.
  static void clickRow(const List& list, std::int32_t index) {
    // The item holder has children for the shown rows, not for the whole list, so the item index
    // is shifted by the scroll position: with the scrollbar at 3, item 5 is child 2.
    const std::int32_t shown = index - static_cast<std::int32_t>(list.get_scrollbar()->get_value());
    // An item scrolled out of view gives a negative or too large position, which must not reach
    // getChildAt. The assertion leaves this helper alone; the calling test goes on and fails at
    // its later checks.
    ASSERT_TRUE(shown >= 0 && shown < list.get_itemHolder()->get_numChildren()) << index;
    click(list.get_itemHolder()->getChildAt(shown));
  }
};

// A text that does not parse becomes a null record instead of stopping the test, so a mistyped
// case shows up through its later expectations.
Dynamic parsed(const char* json) { return platform::dynamic::Json::parse(json).value_or(Dynamic()); }

// Compares by text, so the number 1 and the text "1" look alike here; where the kind of an item
// matters, the test has to ask isNumber() as well.
std::vector<std::string> texts(const Dynamic::List& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.toText());
  return out;
}

// Compares the whole row listing, in panel order, with what the saved record should show. The mode
// selects one radio button: mode 2 of ListModify ticks remove and mode 1 of ListOrder ticks sort.
// A new row or a renamed field in a panel has to be entered here too.
TEST_F(ListPanels, EachBlockOpensItsOwnRowsAndClosingUnchangedRecordsNothing) {
  struct Case {
    const char* path;
    const char* record;
    const char* help;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"logic.data.TextList", R"({"startVal":["a","b"]})", "TextList",
       {"row: kind:caption field:- value:List:", "row: kind:custom field:defaultList value:items:2 selected:0 entry: entryBox:- list:- add:- remove:-"}},
      {"logic.data.NumberList", R"({"startVal":[1.5,2]})", "NumberList",
       {"row: kind:caption field:- value:List:", "row: kind:custom field:defaultList value:items:2 selected:0 entry:0 entryBox:- list:- add:- remove:-"}},
      {"logic.data.ListEach", R"({"delay":2.5})", "ListEach",
       {"row: kind:caption field:- value:Delay (1/10th of a second):", "row: kind:stepper field:delay value:2.5"}},
      {"logic.data.ListModify", R"({"mode":2,"copy":true})", "ListModify",
       {"row: kind:radio field:insert value:false", "row: kind:radio field:remove value:true",
        "row: kind:radio field:replace value:false", "row: kind:check field:copy value:true"}},
      {"logic.data.ListOrder", R"({"mode":1,"copy":false,"numSort":true})", "ListOrder",
       {"row: kind:radio field:sort value:true", "row: kind:radio field:reverse value:false",
        "row: kind:radio field:shuffle value:false", "row: kind:check field:copy value:false",
        "row: kind:check field:numeric value:true"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto b = block(c.path, parsed(c.record));
    open(b);
    const auto p = expectPanel(c.rows, c.help);
    // Ends the test, not just this case, when the panel is missing, so the cases after it do not
    // run.
    ASSERT_TRUE(p);
    ok();
    EXPECT_TRUE(records().empty()) << "opened and closed: nothing written";
  }
}

// Follows one list through a session: [a, b] becomes [a, mid, b], then [a, mid, b, a], and
// removing row 1 leaves [a, b, a]. The editor works on a list of its own, and the block receives
// the result at ok().
TEST_F(ListPanels, TextListAddsBelowTheSelectedRowSelectsTheFirstEqualItemAndGivesTheBlockItsListOnlyAtCommit) {
  auto b = std::dynamic_pointer_cast<ListBlock>(block("logic.data.TextList", Dynamic::record({{"startVal", Dynamic::list({"a", "b"})}})));
  const std::string before = graphText();
  open(b);
  const auto editor = row<ListEditorRow>("defaultList");
  const auto& list = *editor->defaultList;
  EXPECT_EQ(list.get_selectedIndex(), 0);

  type(editor->textValue, "mid");
  click(editor->addItem);
  EXPECT_EQ(texts(*editor->items()), (std::vector<std::string>{"a", "mid", "b"})) << "below the selected first row";
  EXPECT_EQ(list.get_selectedIndex(), 1) << "the new row";
  EXPECT_EQ(editor->textValue->get_text(), "");

  // Moves the selection to the last row first, because Add inserts below the selection and not at
  // the end by itself.
  clickRow(list, 2);
  type(editor->textValue, "a");
  click(editor->addItem);
  EXPECT_EQ(texts(*editor->items()), (std::vector<std::string>{"a", "mid", "b", "a"})) << "at the end, below the last row";
  // The selection is found by value: the new "a" sits at index 3, but index 0 holds an equal text
  // and wins. Code that relies on the selection being the row just added breaks on duplicates.
  EXPECT_EQ(list.get_selectedIndex(), 0) << "the first row equal to it";

  clickRow(list, 1);
  click(editor->removeItem);
  // Text left in the entry box is not an item until Add is clicked, so the commit below must leave
  // it out.
  type(editor->textValue, "typed, never added");
  EXPECT_EQ(texts(*b->get_startVal()), (std::vector<std::string>{"a", "b"})) << "the block keeps its list while open";
  EXPECT_EQ(b->get_status(), std::optional<std::string>("a,b"));
  ok();
  EXPECT_EQ(texts(*b->get_startVal()), (std::vector<std::string>{"a", "b", "a"}));
  EXPECT_EQ(b->get_status(), std::optional<std::string>("a,b,a"));
  // Two adds and one removal make a single history record, so one undo takes back the whole
  // session.
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());
}

// With no row selected the index is -1, and inserting one below it gives index 0, the top. The
// same -1 must make Remove do nothing, as there is no item at that index.
TEST_F(ListPanels, AnEmptyTextListShowsNoRowAddsAtTheTopAndRemovesNothingWithNoRowSelected) {
  auto b = std::dynamic_pointer_cast<ListBlock>(block("logic.data.TextList"));
  open(b);
  const auto editor = row<ListEditorRow>("defaultList");
  EXPECT_EQ(editor->defaultList->itemCount(), 0);
  EXPECT_EQ(editor->defaultList->get_selectedIndex(), -1);
  click(editor->removeItem);  // nothing selected: nothing happens
  type(editor->textValue, "top");
  click(editor->addItem);
  click(editor->addItem);  // the emptied entry: an empty text is an item like any other
  EXPECT_EQ(texts(*editor->items()), (std::vector<std::string>{"top", ""}));
  EXPECT_EQ(editor->defaultList->get_selectedIndex(), 1);
  // Selects row 0 again before each removal, so the test does not depend on where the selection
  // lands after a row has gone.
  clickRow(*editor->defaultList, 0);
  click(editor->removeItem);
  clickRow(*editor->defaultList, 0);
  click(editor->removeItem);
  ok();
  // Emptying the list is a real value to commit: the block ends with an empty list, and its status
  // says so instead of showing a blank.
  EXPECT_TRUE(b->get_startVal()->empty());
  EXPECT_EQ(b->get_status(), std::optional<std::string>("[empty]"));
}

// Traces [1] to [1, 2.125] to [1, 2.125, 0]. The second Add shows that the reset stepper's 0
// counts as an item and is not taken for an empty entry.
TEST_F(ListPanels, NumberListAddsTheSteppersValueAndPutsItBackToZero) {
  auto b = std::dynamic_pointer_cast<ListBlock>(block("logic.data.NumberList", Dynamic::record({{"startVal", Dynamic::list({1})}})));
  const std::string before = graphText();
  open(b);
  const auto editor = row<ListEditorRow>("defaultList");
  // 2.125 is exact in binary, so the equality check further down needs no tolerance.
  typeNumber(editor->numberValue, "2.125");
  click(editor->addItem);
  EXPECT_EQ(editor->numberValue->get_value(), 0);
  EXPECT_EQ(editor->defaultList->get_selectedIndex(), 1);
  click(editor->addItem);  // the stepper's 0
  ok();
  ASSERT_EQ(b->get_startVal()->size(), 3u);
  // The status text would read the same for the text "2.125", so the kind of the stored item is
  // checked separately.
  EXPECT_TRUE((*b->get_startVal())[1].isNumber());
  EXPECT_EQ((*b->get_startVal())[1].toNumber(), 2.125);
  EXPECT_EQ(b->get_status(), std::optional<std::string>("1,2.125,0"));
  expectUndoneByteForByte(before, graphText());
}

// Reads the height before and after the adds on the same open panel, since the new layout has to
// come while the list grows and not at the next opening.
TEST_F(ListPanels, AListGrowingInTheEditorLaysTheHostOutAgain) {
  auto b = block("logic.data.TextList");
  auto props = open(b);
  const auto editor = row<ListEditorRow>("defaultList");
  const double height = props->get_height();
  // Nothing is typed, so these clicks add three empty texts, which take up rows like other items.
  for (int i = 0; i < 3; ++i) click(editor->addItem);
  EXPECT_GT(props->get_height(), height);
  // Remove stays below the list.
  EXPECT_GE(editor->removeItem->get_y(), editor->defaultList->get_y() + editor->defaultList->get_height());
}

// Unlike the start list, the delay reaches the block as it is typed, and ok() afterwards must
// leave it alone.
TEST_F(ListPanels, ListEachWritesItsDelayAtOnceAndTheStepperGoesNoLowerThanZero) {
  auto b = std::dynamic_pointer_cast<ListEach>(block("logic.data.ListEach", Dynamic::record({{"delay", 3}})));
  const std::string before = graphText();
  open(b);
  const auto delay = row<NumericStepper>("delay");
  typeNumber(delay, "-2");
  // A typed value below the floor is refused, not pulled up to it: -2 leaves the earlier 3 in
  // place, not 0.
  EXPECT_EQ(delay->get_value(), 3);
  EXPECT_EQ(b->delay, 3);
  typeNumber(delay, "4.5");
  EXPECT_EQ(b->delay, 4.5) << "at once";
  ok();
  EXPECT_EQ(b->delay, 4.5);
  expectUndoneByteForByte(before, graphText());
}

TEST_F(ListPanels, AStepperTakesItsBoundsBeforeOrAfterTheSavedValueAsItsTableSays) {
  using ui::forms::BoundsOrder;
  // The delay row of List Each with bounds 2..32, given before the value and after it.
  static const ui::forms::Table tables[] = {
      ui::forms::Form<ListEach>("Before").stepper("delay", 1).member(&ListEach::delay).bounds(2.0, 32.0).table(),
      ui::forms::Form<ListEach>("After")
          .stepper("delay", 1)
          .member(&ListEach::delay)
          .bounds(2.0, 32.0, BoundsOrder::afterValue)
          .table(),
  };
  // Pairs a table with a saved delay and the value the stepper should open on. With the bounds
  // given first, 40 is refused and the stepper's own 0 moves up to 2; with the value given first,
  // 40 is held and then cut to 32. For -5 both orders end at 2, and 5 fits either way.
  struct Case {
    int table;
    double saved;
    double shown;
  };
  const Case cases[] = {
      {0, 40, 2},  // the stepper's 0 pulled into range
      {1, 40, 32},  // the nearest bound
      {0, -5, 2},
      {1, -5, 2},
      {0, 5, 5},
      {1, 5, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(tables[c.table].helpKey) + " " + std::to_string(c.saved));
    const auto& table = tables[c.table];
    // Has to run before open(), which builds the panel through this registration. The lambda
    // refers to an element of the static array, so the reference outlives the loop turn and the
    // test.
    ui::nodeproperties::registerPropertyUI("logic.data.ListEach",
                                           [&table](const logic::NodePtr& n) { return ui::forms::FormPanel::create(n, table); });
    auto b = std::dynamic_pointer_cast<ListEach>(block("logic.data.ListEach", Dynamic::record({{"delay", c.saved}})));
    const std::string before = graphText();
    // Cleared after the block is loaded, so the check below sees what opening the panel traced and
    // nothing from loading.
    trace.clear();
    open(b);
    EXPECT_EQ(row<NumericStepper>("delay")->get_value(), c.shown);
    // The message is expected exactly when the stepper could not show the saved value: for 40 and
    // -5 in both orders, and not for 5.
    EXPECT_EQ(trace.contains("is outside 2..32"), c.saved != c.shown);
    ok();
    EXPECT_EQ(graphText(), before) << "nothing written unless the stepper changes";
  }
}

// The status is built from both settings, so the prefix from the copy box has to survive a change
// of mode: "Copy & Remove" becomes "Copy & Replace".
TEST_F(ListPanels, ListModifyShowsTheCopyChoiceInTheStatusAtOnce) {
  auto b = std::dynamic_pointer_cast<ListModify>(block("logic.data.ListModify", Dynamic::record({{"mode", 2}})));
  const std::string before = graphText();
  open(b);
  click(row<CheckBox>("copy"));
  EXPECT_TRUE(b->copy);
  EXPECT_EQ(b->get_status(), std::optional<std::string>("Copy & Remove"));
  click(row<RadioButton>("replace"));
  EXPECT_EQ(b->get_mode(), ListModify::MODIFY_REPLACE);
  EXPECT_EQ(b->get_status(), std::optional<std::string>("Copy & Replace"));
  EXPECT_FALSE(row<RadioButton>("remove")->get_selected());
  ok();
  expectUndoneByteForByte(before, graphText());
}

// The box and the block's numSort may disagree while the panel is open. The box opens unticked
// although numSort is true, and choosing Shuffle unticks it after numSort has been written. The
// commit settles this by writing the box as it then stands.
TEST_F(ListPanels, OnlySortEnablesSortingAsNumbersAndAnotherOrderLeavesTheClosedBlockNotSortingAsNumbers) {
  auto b = std::dynamic_pointer_cast<ListOrder>(block("logic.data.ListOrder", Dynamic::record({{"mode", 2}, {"numSort", true}})));
  const std::string before = graphText();
  open(b);
  const auto numeric = row<CheckBox>("numeric");
  EXPECT_FALSE(numeric->get_enabled());
  EXPECT_FALSE(numeric->get_selected()) << "ticked only with Sort";
  EXPECT_TRUE(b->numSort) << "nothing written on opening";
  click(row<RadioButton>("sort"));
  EXPECT_TRUE(numeric->get_enabled());
  EXPECT_EQ(b->get_status(), std::optional<std::string>("Sort"));
  click(numeric);
  EXPECT_TRUE(b->numSort);
  click(row<RadioButton>("shuffle"));
  EXPECT_FALSE(numeric->get_enabled());
  EXPECT_FALSE(numeric->get_selected());
  EXPECT_EQ(b->get_mode(), ListOrder::ORDER_SHUFFLE);
  EXPECT_TRUE(b->numSort) << "the click wrote the box before unticking it";
  ok();
  // The unticked box is written here, so numSort turns false at ok() and not at the click on
  // Shuffle.
  EXPECT_FALSE(b->numSort);
  EXPECT_EQ(b->get_status(), std::optional<std::string>("Shuffle"));
  expectUndoneByteForByte(before, graphText());
}

// A panel may show a default for a value it cannot display, but must not save that default unless
// the user edits something. A delay of -5, for example, opens at 0 and is still -5 after ok().
TEST_F(ListPanels, SavedRecordsOfTheWrongShapeAreTracedOpenOnDefaultsAndAreNotWrittenUnasked) {
  struct Case {
    const char* path;
    const char* record;
    const char* traced;  // empty: the block's own trace at loading is enough
  };
  const Case cases[] = {
      {"logic.data.ListModify", R"({"mode":7,"copy":true})", "insert/remove/replace 7 is none of its buttons"},
      {"logic.data.ListOrder", R"({"mode":"x","numSort":true})", ""},
      {"logic.data.ListOrder", R"({"mode":-1,"numSort":true})", "sort/reverse/shuffle -1 is none of its buttons"},
      {"logic.data.ListEach", R"({"delay":-5})", "delay -5 is outside 0..inf; it opens at 0"},
      {"logic.data.ListEach", R"({"delay":"soon"})", ""},
      {"logic.data.TextList", R"({"startVal":"a,b"})", ""},
      {"logic.data.TextList", R"({"startVal":[null,1,{"a":2}]})", ""},
      {"logic.data.NumberList", R"({"startVal":["abc",null,"12x"]})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.record);
    auto b = block(c.path, parsed(c.record));
    // Taken after loading, so whatever the block itself made of the bad record is already in it; a
    // difference later can come from the panel alone.
    const std::string before = graphText();
    trace.clear();
    open(b);
    if (*c.traced) {
      EXPECT_TRUE(trace.contains(c.traced));
    }
    ok();
    EXPECT_EQ(graphText(), before);
    EXPECT_TRUE(records().empty());
  }
  // A mode none of the buttons has: a click of the copy box writes the copy choice and still no mode.
  auto m = std::dynamic_pointer_cast<ListModify>(block("logic.data.ListModify", Dynamic::record({{"mode", 7}})));
  open(m);
  click(row<CheckBox>("copy"));
  EXPECT_EQ(m->get_mode(), 7);
  EXPECT_TRUE(m->copy);
  ok();
}

// Guards the cost of a long list: the number of row objects must follow the list's height, not its
// item count.
TEST_F(ListPanels, AHundredThousandTextListOpensWithRowsForTheListsHeightOnlyAndClosesUnchanged) {
  auto items = Dynamic::makeList();
  for (int i = 0; i < 100000; ++i) items->push_back(Dynamic("item " + std::to_string(i)));
  auto b = std::dynamic_pointer_cast<ListBlock>(block("logic.data.TextList", Dynamic::record({{"startVal", Dynamic(items)}})));
  const std::string before = graphText();
  open(b);
  const auto editor = row<ListEditorRow>("defaultList");
  EXPECT_EQ(editor->defaultList->itemCount(), 100000);
  // The limit depends on LIST_H alone, so a list building one child per item would have 100000 of
  // them and fail here.
  EXPECT_LE(editor->defaultList->get_itemHolder()->get_numChildren(), ListEditorRow::LIST_H / 32 + 1);
  EXPECT_LE(editor->defaultList->get_height(), ListEditorRow::LIST_H);
  ok();
  EXPECT_EQ(b->get_startVal()->size(), 100000u);
  // Closing commits the list, and an equal list must count as no change, however long it is.
  EXPECT_EQ(graphText(), before);
  EXPECT_TRUE(records().empty());
}

}  // namespace list_panels_test
