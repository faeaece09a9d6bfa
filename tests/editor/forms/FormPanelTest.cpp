// Table panels on hostile saved records: what the rows cannot show is traced, the widget opens on its default,
// and the block keeps every setting and link unless the user changes the widget. And a table given a block of
// another class refuses it.
#include <string>

#include "editor/panels/LogicStateProperties.hpp"
#include "editor/panels/PanelFixture.hpp"
#include "editor/panels/Panels.hpp"
#include "logic/logic/Storage.hpp"
#include "logic/logic/Value.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/KeyboardEvent.hpp"

namespace form_panel_test {

using com::corvix::components::ComboBox;
using com::corvix::components::InputText;
using com::corvix::components::NumericStepper;
using platform::Dynamic;

using FormPanelTest = panel_fixture::PanelTest;

TEST_F(FormPanelTest, HostileRecordsOpenOnDefaultsWithATraceAndCloseWritingNothing) {
  // 1 << 20 is 1048576, the byte count that the last case looks for in the trace.
  const std::string megabyte(1 << 20, 'k');
  struct Case {
    const char* what;
    const char* path;
    Dynamic record;
    const char* traced;
    const char* field;  // the row that shows its default
    // For a stepper row this text is not compared; the loop checks for the number 0 instead.
    std::string shown;
  };
  const Case cases[] = {
      {"round mode x", "logic.logic.Value", Dynamic::record({{"startVal", 2.5}, {"roundMode", "x"}}),
       "roundMode 0 is none of its choices", "roundMode", "No Rounding"},
      {"start value of text", "logic.logic.Value", Dynamic::record({{"startVal", "abc"}, {"roundMode", 1}}),
       "stepper NaN is beyond the stepper's reach", "stepper", "0"},
      {"Save of kind 99", "logic.logic.Storage", Dynamic::record({{"storageKey", "k"}, {"dataType", 99}}),
       "data type 99 is none of the four kinds", "type", "Number"},
      {"Switch of kind 99", "logic.logic.Switch", Dynamic::record({{"dataType", 99}}),
       "data type 99 is none of the four kinds", "type", "Number"},
      {"key of 1 MB", "logic.logic.Storage", Dynamic::record({{"storageKey", megabyte}, {"dataType", 1}}),
       "nameText is 1048576 bytes, more than a field holds", "nameText", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, so a message left by an earlier record cannot satisfy the check
    // below.
    trace.clear();
    auto b = block(c.path, c.record);
    // A second block from the same record gives the first one something to link to. The link is
    // made only when the class has an output on one side and an input on the other.
    const auto partner = block(c.path, c.record, 300);
    if (b->outputs.size() && partner->inputs.size())
      logic::Link::connect(b->outputs.at(0), partner->inputs.at(0));
    // Both snapshots come after the link is made and before the panel opens. Taken earlier, the
    // test's own connecting would count as a change.
    const std::string before = graphText();
    const std::size_t recorded = records().size();
    open(b);
    EXPECT_TRUE(trace.contains(c.traced));
    const auto widget = panel()->widget(c.field);
    ASSERT_TRUE(widget);
    // The widget's real type picks the comparison: a combo box by its button's label, a stepper by
    // its number, a text field by its text.
    if (const auto combo = std::dynamic_pointer_cast<ComboBox>(widget)) {
      EXPECT_EQ(combo->get_labelButton()->get_label(), c.shown);
    } else if (const auto stepper = std::dynamic_pointer_cast<NumericStepper>(widget)) {
      EXPECT_EQ(stepper->get_value(), 0);
    } else if (const auto field = std::dynamic_pointer_cast<InputText>(widget)) {
      EXPECT_EQ(field->get_text(), c.shown);
    }
    // No row was touched, so closing must keep the raw record. A data type of 99 stays 99 in the
    // graph although its row shows "Number".
    ok();
    EXPECT_EQ(graphText(), before) << "nothing written, nothing lost";
    EXPECT_EQ(records().size(), recorded);
  }
}

TEST_F(FormPanelTest, AStepperBeyondReachIsWrittenOnlyOnceTheUserChangesIt) {
  auto b = std::dynamic_pointer_cast<logic::logic::Value>(
      block("logic.logic.Value", Dynamic::record({{"startVal", -1e305}, {"roundMode", 1}})));
  open(b);
  // Typing counts as the user's change, so this time ok() may replace the stored number.
  typeNumber(row<NumericStepper>("stepper"), "4.25");
  ok();
  EXPECT_EQ(b->get_startVal(), 4.25);
  // One undo must bring back exactly -1e305. That shows the old number was kept in full, not as
  // the default the row displayed.
  cls->behaviors()->undo();
  EXPECT_EQ(b->get_startVal(), -1e305);
}

TEST_F(FormPanelTest, APanelGivenABlockOfAnotherClassIsRefusedAndTheBasePanelStandsIn) {
  auto save = block("logic.logic.Storage");
  // The factory checks the block it is given: for a Storage block it returns null and leaves a
  // trace instead of building a panel.
  EXPECT_EQ(ui::nodeproperties::ValueProperties::create(save), nullptr);
  EXPECT_TRUE(trace.contains("the Number settings panel does not serve"));
  // The type name now says Value while the object is still a Storage block. The lookup must notice
  // the mismatch and return a panel that is not a FormPanel, rather than null.
  save->behaviorType = "logic.logic.Value";
  const auto stand_in = ui::nodeproperties::getPropertyUI(save);
  ASSERT_TRUE(stand_in);
  EXPECT_FALSE(std::dynamic_pointer_cast<ui::forms::FormPanel>(stand_in));
}

}  // namespace form_panel_test

namespace form_panel_rows_test {

using platform::Dynamic;

// A block keeping a code of its own, to reach a choice with a code none of its items has.
struct Coded : logic::Node {
  explicit Coded(const logic::EntityClassPtr& cls) : Node(cls, Dynamic(), logic::NodeSetup{.name = "Coded"}) {}
  // Matches neither 10 nor 20, the two codes the choice below offers.
  std::int32_t code = 99;
};

using FormRows = panel_fixture::PanelTest;

TEST_F(FormRows, AChoiceOfAnUnknownCodeChoosesNothingTillPickedAndF12TracesTheRowsOnTheStage) {
  // Static, so the table outlives the panel built from it.
  static const ui::forms::Table table =
      ui::forms::Form<Coded>("Coded")
          .choice("pick", 190, 32, "First", {{"First", "", 10}, {"Second", "", 20}})
          .member(&Coded::code)
          .onUnknown([](const Coded&, std::int32_t code) { TRACE("no item for " + std::to_string(code)); })
          .table();
  auto b = std::make_shared<Coded>(cls);
  auto panel = ui::forms::FormPanel::create(b, table);
  // The handler for unknown codes runs while the panel is being created, before any commit.
  EXPECT_TRUE(trace.contains("no item for 99"));
  EXPECT_EQ(panel->describeRows(), std::vector<std::string>{"row: kind:choice field:pick value:none"});
  panel->commit();
  EXPECT_EQ(b->code, 99) << "nothing chosen, nothing written";
  // Index 1 is "Second", whose code is 20. The member receives the item's code, not its index, and
  // needs no further commit.
  choose(panel->widgetAs<com::corvix::components::ComboBox>("pick"), 1);
  EXPECT_EQ(b->code, 20);

  // On the stage, F12 traces the rows with their boxes; off it, the key is not heard.
  const auto stage = platform::display::Stage::create(640, 480);
  stage->addChild(panel);
  // The key is sent to the stage, not to the panel, so the panel hears it only through its place
  // on the stage.
  const auto f12 = [&stage] {
    stage->dispatchEvent(std::make_shared<platform::events::KeyboardEvent>(platform::events::KeyboardEvent::KEY_DOWN, true,
                                                                          false, 0, ui::forms::kRowsKey));
  };
  trace.clear();
  f12();
  EXPECT_TRUE(trace.contains("settings panel Coded of"));
  EXPECT_TRUE(trace.contains("row: kind:choice field:pick value:Second box:"));
  // The same key on the same stage must now leave no trace, so removal has to end the panel's
  // listening.
  stage->removeChild(panel);
  trace.clear();
  f12();
  EXPECT_FALSE(trace.contains("settings panel Coded"));
}

}  // namespace form_panel_rows_test
