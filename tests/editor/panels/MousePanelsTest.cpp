// The MouseClick, MouseMove and Controller panels on real blocks in the real pop-up: the mouse panels wait for
// a radio click or the commit, the controller panel writes at once and offers "Repeating" for buttons only;
// saved values of the wrong kind; each edit undone byte for byte.
#include <string>

#include "editor/panels/MouseProperties.hpp"
#include "editor/panels/PanelFixture.hpp"
#include "logic/triggers/Controller.hpp"
#include "logic/triggers/MouseClick.hpp"
#include "logic/triggers/MouseMove.hpp"

namespace mouse_panels_test {

using com::corvix::components::CheckBox;
using com::corvix::components::ComboBox;
using com::corvix::components::NumericStepper;
using com::corvix::components::RadioButton;
using logic::triggers::Controller;
using logic::triggers::MouseClick;
using logic::triggers::MouseMove;
using platform::Dynamic;

using MousePanels = panel_fixture::PanelTest;

// Two ways of writing are tested in turn: first a radio click that carries the ticks along, then
// the pop-up's OK with no radio click at all.
TEST_F(MousePanels, MouseClickChecksWaitForARadioClickOrTheCommit) {
  const auto b = std::dynamic_pointer_cast<MouseClick>(block("logic.triggers.MouseClick", Dynamic::record({{"rightClick", true}})));
  ASSERT_TRUE(b);
  const std::string before = graphText();
  open(b);
  expectPanel({"row: kind:radio field:leftClick value:false", "row: kind:radio field:rightClick value:true",
               "row: kind:check field:global value:false", "row: kind:check field:skipAlpha value:false"},
              "MouseClick");
  EXPECT_EQ(row<CheckBox>("global")->get_width(), 168);
  click(row<CheckBox>("global"));
  EXPECT_FALSE(b->global) << "ticking alone writes nothing";
  // The radio button already selected still commits.
  click(row<RadioButton>("rightClick"));
  // The tick is written although the route to it was a click on a button that was already
  // selected, so the write hangs on the click and not on a change of selection.
  EXPECT_TRUE(b->global);
  EXPECT_TRUE(b->rightClick);
  click(row<CheckBox>("skipAlpha"));
  click(row<RadioButton>("leftClick"));
  // This click writes two things together: the new button and the "skipAlpha" tick made just
  // before it.
  EXPECT_FALSE(b->rightClick);
  EXPECT_TRUE(b->skipAlpha);
  ok();
  // Two radio clicks have each written to the block, and the commit follows, yet there is one undo
  // record for the whole visit.
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());

  // The host's OK commits a tick no radio click followed.
  open(b);
  click(row<CheckBox>("global"));
  // The box was ticked by the first edit, which expectUndoneByteForByte leaves applied again, so
  // this click removes the tick. The block keeps true until the commit turns it to false.
  EXPECT_TRUE(b->global);
  ok();
  EXPECT_FALSE(b->global);
}

TEST_F(MousePanels, MouseMoveWritesTheChosenCoordinatesAtOnce) {
  // Made without a record, so the block starts on screen coordinates, as the first row shows.
  const auto b = std::dynamic_pointer_cast<MouseMove>(block("logic.triggers.MouseMove"));
  ASSERT_TRUE(b);
  const std::string before = graphText();
  open(b);
  expectPanel({"row: kind:radio field:screenCoords value:true", "row: kind:radio field:gameCoords value:false"}, "MouseMove");
  click(row<RadioButton>("gameCoords"));
  // Checked before ok(), since this panel writes in the click itself and does not wait as the
  // MouseClick panel does.
  EXPECT_TRUE(b->gameCoords);
  EXPECT_TRUE(trace.contains("update MouseMove setting:game coords"));
  ok();
  expectUndoneByteForByte(before, graphText());
}

TEST_F(MousePanels, ControllerOffersRepeatingForButtonsOnly) {
  struct Case {
    // A Dynamic and not an integer, because one case saves a string where a number belongs.
    Dynamic buttonId;
    const char* shown;  // the list's item, or its prompt
    bool repeatEnabled;
  };
  // Ids 6 and 20 are buttons and can repeat; 3 is a stick axis and 21 the connection state, so
  // they cannot. Id 22 has no entry in the list, so the picker shows its prompt. The refused ids,
  // -3 and "x", show the first input.
  const Case cases[] = {{Dynamic(3), "Right Stick Y", false}, {Dynamic(6), "A Button", true},
                        {Dynamic(20), "D-Pad Right", true},    {Dynamic(21), "Connected", false},
                        {Dynamic(22), "Controller Button", false},
                        // Records the block refuses: it listens to its first input.
                        {Dynamic(-3), "Left Stick X", false},  {Dynamic("x"), "Left Stick X", false}};
  // Grows by 120 before each use, giving every block its own place: 120, 240 and so on.
  double x = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.buttonId.toText());
    const auto b = std::dynamic_pointer_cast<Controller>(
        block("logic.triggers.Controller", Dynamic::record({{"buttonId", c.buttonId}, {"repeat", true}}), x += 120));
    ASSERT_TRUE(b);
    // Taken from the finished block, so for the refused ids the comparison is with what the block
    // settled on and not with the record it was given.
    const std::string before = text(b);
    open(b);
    EXPECT_EQ(row<ComboBox>("buttonPicker")->get_labelButton()->get_label(), c.shown);
    EXPECT_EQ(row<CheckBox>("repeat")->get_enabled(), c.repeatEnabled);
    // All cases save the repeat as true. A disabled box shows it as false, and the commit must not
    // write that shown value back, or opening the panel would lose the setting.
    EXPECT_EQ(row<CheckBox>("repeat")->get_selected(), c.repeatEnabled) << "shown unticked when disabled";
    ok();
    EXPECT_EQ(text(b), before) << "opened and closed: the block keeps its repeat";
  }
  EXPECT_TRUE(records().empty());
}

TEST_F(MousePanels, ControllerWritesEachChangeAtOnce) {
  const auto b = std::dynamic_pointer_cast<Controller>(
      block("logic.triggers.Controller", Dynamic::record({{"buttonId", 3}, {"controllerId", 0}})));
  ASSERT_TRUE(b);
  const std::string before = graphText();
  open(b);
  const auto stepper = row<NumericStepper>("controllerId");
  // The stepper cannot show 0, so it shows 1 while the block still holds 0. Opening the panel
  // alone must not correct the block.
  EXPECT_EQ(stepper->get_value(), 1) << "no controller 0";
  EXPECT_EQ(b->get_controllerId(), 0) << "until the stepper changes";
  // The position in the list equals the button id, so choosing entry 6 stores id 6.
  choose(row<ComboBox>("buttonPicker"), 6);
  EXPECT_EQ(b->get_buttonId(), 6);
  EXPECT_TRUE(trace.contains(">>> Button Selected Index [6"));
  EXPECT_TRUE(row<CheckBox>("repeat")->get_enabled());
  click(row<CheckBox>("repeat"));
  EXPECT_TRUE(b->repeat);
  stepper->increment();
  // The step counts from the shown 1 and not from the stored 0, which is why the result is 2.
  EXPECT_EQ(b->get_controllerId(), 2);
  choose(row<ComboBox>("buttonPicker"), 21);
  EXPECT_EQ(b->get_buttonId(), Controller::CONNECTED_ID);
  EXPECT_FALSE(row<CheckBox>("repeat")->get_enabled());
  // The repeat set while a button was chosen stays in the block when an input that cannot repeat
  // takes its place.
  EXPECT_TRUE(b->repeat) << "disabling does not write";
  ok();
  // Four separate writes, two of the button and one each of the repeat and the controller, end up
  // in one undo record.
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());
}

}  // namespace mouse_panels_test
