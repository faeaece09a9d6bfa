// The Point At, Impulse, Clock, Calendar, Full Screen and Ray Cast panels on real blocks in the real pop-up:
// their rows, what each edit writes and when, the ray drawn on the grid while the panel is open, saved values
// the panels cannot show, and each edit undone byte for byte.
#include <memory>
#include <string>
#include <vector>

#include "editor/level/Grid.hpp"
#include "editor/panels/ComponentProperties.hpp"
#include "editor/panels/PanelFixture.hpp"
#include "editor/panels/WebPanelFixture.hpp"
#include "editor/pickers/Pickers.hpp"
#include "logic/components/Clock.hpp"
#include "logic/components/FullScreen.hpp"
#include "logic/components/PointAt.hpp"
#include "logic/components/RayCast.hpp"

namespace component_panels_test {

using com::corvix::components::CheckBox;
using com::corvix::components::ComboBox;
using com::corvix::components::NumericStepper;
using com::corvix::components::RadioButton;
using logic::components::Clock;
using logic::components::FullScreen;
using logic::components::PointAt;
using logic::components::RayCast;
using platform::Dynamic;

using ComponentPanels = panel_fixture::PanelTest;

// Every case builds its block without a saved record, opens the panel and commits with no edit
// between. The text is compared inside the loop, so a changed block is reported with its path from
// SCOPED_TRACE, while the undo history is checked once at the end for all five.
TEST_F(ComponentPanels, EachBlockOpensItsRowsAndClosedUntouchedWritesNothing) {
  struct Case {
    const char* path;
    const char* help;
    std::vector<std::string> rows;
  };
  // Impulse and Calendar have empty row lists: their panels must still open and name the right
  // help page, with no rows of their own. In FullScreen's group one button of the five is on, and
  // for a block without a record that is "none".
  const Case cases[] = {
      {"logic.components.PointAt", "PointAt", {"row: kind:check field:rotSprite value:true"}},
      {"logic.components.Impulse", "Impulse", {}},
      {"logic.components.Clock", "Clock", {"row: kind:check field:roundStamp value:true"}},
      {"logic.components.Calendar", "Calendar", {}},
      {"logic.components.FullScreen", "FullScreen",
       {"row: kind:radio field:letterbox value:false", "row: kind:radio field:expand value:false",
        "row: kind:radio field:stretch value:false", "row: kind:radio field:zoom value:false",
        "row: kind:radio field:none value:true"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto b = block(c.path);
    const std::string before = text(b);
    open(b);
    expectPanel(c.rows, c.help);
    ok();
    EXPECT_EQ(text(b), before);
  }
  EXPECT_TRUE(records().empty());
}

// The tick shows the opposite of the stored flag. Both boxes open ticked while the flag is false;
// the click clears the tick at once, but the flag turns true only in ok().
TEST_F(ComponentPanels, TheTwoTicksAreInvertedFlagsWrittenAtTheCommit) {
  auto point = std::dynamic_pointer_cast<PointAt>(block("logic.components.PointAt"));
  auto clock = std::dynamic_pointer_cast<Clock>(block("logic.components.Clock", Dynamic(), 200));
  struct Case {
    logic::NodePtr node;
    const char* field;
    // The two blocks keep their flag under different names, skipRot and fs, so each case brings
    // its own reader and the loop body can serve both. The lambdas hold the outer pointers by
    // reference and must not outlive them.
    std::function<bool()> flag;
  };
  for (const Case& c : {Case{point, "rotSprite", [&] { return point->skipRot; }},
                        Case{clock, "roundStamp", [&] { return clock->fs; }}}) {
    SCOPED_TRACE(c.field);
    // Taken anew in each round, so that the undo is compared with the text just before its own
    // edit and not with the state before both.
    const std::string before = graphText();
    open(c.node);
    const auto box = row<CheckBox>(c.field);
    ASSERT_TRUE(box);
    click(box);
    EXPECT_FALSE(box->get_selected());
    EXPECT_FALSE(c.flag()) << "not before the commit";
    ok();
    EXPECT_TRUE(c.flag());
    expectUndoneByteForByte(before, graphText());
  }
  // One record for each committed panel: two panels with one click each give two.
  EXPECT_EQ(records().size(), 2u);
}

// Unlike the ticks above, a radio click goes straight into smIdx. The commit still has work to do,
// as the clicks must end up as one undo step that leads back to the saved mode.
TEST_F(ComponentPanels, FullScreenWritesEachClickAtOnceAndKeepsAModeNoButtonShows) {
  // A saved 4 opens with "expand" selected, so both clicks that follow really change the mode.
  auto fs = std::dynamic_pointer_cast<FullScreen>(block("logic.components.FullScreen", Dynamic::record({{"smIdx", 4}})));
  const std::string before = graphText();
  open(fs);
  EXPECT_TRUE(row<RadioButton>("expand")->get_selected());
  click(row<RadioButton>("zoom"));
  EXPECT_EQ(fs->smIdx, FullScreen::SM_ORD_ZOOM) << "at once";
  click(row<RadioButton>("letterbox"));
  EXPECT_EQ(fs->smIdx, FullScreen::SM_ORD_LETTERBOX);
  ok();
  // Two clicks, zoom and then letterbox, wrote the block twice but leave a single record between
  // opening and commit.
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());

  // The saved 9 matches no button. The panel says so in the trace, selects nothing rather than
  // falling back to "none", and the commit leaves the 9 as it is.
  auto odd = std::dynamic_pointer_cast<FullScreen>(block("logic.components.FullScreen", Dynamic::record({{"smIdx", 9}}), 300));
  trace.clear();
  open(odd);
  EXPECT_TRUE(trace.contains("9 is none of its buttons"));
  for (const char* field : {"letterbox", "expand", "stretch", "zoom", "none"})
    EXPECT_FALSE(row<RadioButton>(field)->get_selected()) << field;
  ok();
  EXPECT_EQ(odd->smIdx, 9);
  // Still the one record from the first half: opening and committing the odd block added nothing
  // to the history.
  EXPECT_EQ(records().size(), 1u);
}

// The ray's panel over a loaded level whose grid draws the ray from the one entity selected.
class RayCastPanel : public web_panel_fixture::WebPanelTest {
 protected:
  // The two classes stand on either side of the picker's filter: Mover is to be listed, while
  // Ghost has both collides and solid cleared and is to be left out. The base SetUp has to run
  // first, since cls and grid are used here.
  void SetUp() override {
    WebPanelTest::SetUp();
    mover = makeClass(4201, "Mover");
    mover->set_moves(true);
    ghost = makeClass(4202, "Ghost");
    ghost->collides = false;
    ghost->solid = false;
    // Exactly one entity is selected, which the grid needs to draw the ray at all. The last test
    // empties this list to get the other outcome.
    grid->selectedList = {place(cls, 1, 2, 2)};
  }
  std::shared_ptr<RayCast> ray(Dynamic record = Dynamic()) {
    return std::dynamic_pointer_cast<RayCast>(block("logic.components.RayCast", std::move(record)));
  }
  // Null while no pop-up is open or when its layout is not a FormPanel, so row() below can test it
  // before asking for a widget.
  std::shared_ptr<ui::forms::FormPanel> panel() const {
    return props() ? std::dynamic_pointer_cast<ui::forms::FormPanel>(props()->layout) : nullptr;
  }
  // A missing widget is reported with EXPECT, because ASSERT cannot be used in a function that
  // returns a value. The caller then gets null, so a test that goes on to use the pointer several
  // times asserts it first.
  template <class W>
  std::shared_ptr<W> row(const std::string& field) const {
    auto w = panel() ? panel()->widgetAs<W>(field) : nullptr;
    EXPECT_TRUE(w) << field;
    return w;
  }
  std::string graphText() const { return panel_fixture::graphTextOf(cls); }
  // Hands out the grid's own pointer by reference, so each call looks at the sprite the grid holds
  // at that moment.
  const std::shared_ptr<platform::display::Sprite>& rayShown() const { return grid->raycastDisplay; }

  std::shared_ptr<core::EntityClass> mover, ghost;
};

// Two kinds of writing meet in one panel: direction and early out reach the block at once, the
// target class waits for ok(). The ray on the grid has to follow the first kind while the panel is
// open and vanish with the commit.
TEST_F(RayCastPanel, OpensOnTheRayDrawnAndOnlyPhysicalClassesAndWritesTheClassAtTheCommit) {
  auto b = ray(Dynamic::record({{"direction", 45}, {"length", 100}, {"targetClassId", 4201}}));
  const std::string before = graphText();
  auto p = open<ui::nodeproperties::RayCastProperties>(b);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->helpLink, std::optional<std::string>("RayCast"));
  EXPECT_EQ(p->h, 160);
  EXPECT_TRUE(p->fadeBG);
  EXPECT_EQ(p->vBox->get_spacing(), 8);
  EXPECT_TRUE(rayShown()->get_visible());
  EXPECT_DOUBLE_EQ(rayShown()->get_rotation(), 45);
  const auto picker = row<ComboBox>("entityClassPicker");
  ASSERT_TRUE(picker);
  drop(picker);
  const auto listed = captions(*picker);
  EXPECT_EQ(listed.front(), "Any Type");
  EXPECT_NE(std::find(listed.begin(), listed.end(), "Mover"), listed.end());
  EXPECT_EQ(std::find(listed.begin(), listed.end(), "Ghost"), listed.end()) << "a ray meets bodies only";
  EXPECT_EQ(picker->get_selectedItem().toText(), "Mover");
  // Index 0 is the "Any Type" entry. The commit stores it as targetClassId 0, and until then the
  // block keeps Mover's 4201.
  picker->get_list()->set_selectedIndex(0);  // Any Type
  EXPECT_EQ(b->targetClassId, 4201) << "not before the commit";

  // Angle and length at once, the ray drawn again; early out too.
  row<NumericStepper>("direction")->increment();
  // One increment takes the saved 45 to 46, both in the block and in the rotation of the sprite,
  // with no commit between.
  EXPECT_EQ(b->direction, 46);
  EXPECT_DOUBLE_EQ(rayShown()->get_rotation(), 46);
  click(row<CheckBox>("earlyOut"));
  EXPECT_TRUE(b->earlyOut);
  ok();
  EXPECT_EQ(b->targetClassId, 0);
  EXPECT_FALSE(rayShown()->get_visible()) << "the commit takes the ray down";
  // Direction, early out and class were written at different moments, yet they make one undo step.
  ASSERT_EQ(records().size(), 1u);
  const std::string after = graphText();
  panel_fixture::expectUndoneByteForByte(cls, before, after);
}

// Nothing is edited here, yet the commit writes: the values the steppers were pulled in to replace
// the saved ones. Anything that makes an untouched panel skip its write would break this.
TEST_F(RayCastPanel, AStoredLengthOrAngleOutOfRangeOpensPulledInAndTheCommitStoresIt) {
  struct Case {
    Dynamic record;
    double direction, length;
  };
  // Values out of range on either side land on the lower bound: length 5 and length 20000 both
  // become 8, direction 400 and direction -30 both become 0. A length of 64 lies inside and stays,
  // and a direction missing from the record opens at 0.
  for (const Case& c : {Case{Dynamic::record({{"length", 5}}), 0, 8},
                        Case{Dynamic::record({{"direction", 400}, {"length", 20000}}), 0, 8},
                        Case{Dynamic::record({{"direction", -30}, {"length", 64}}), 0, 64}}) {
    SCOPED_TRACE(platform::dynamic::Json::stringify(c.record));
    auto b = ray(c.record);
    open<ui::nodeproperties::RayCastProperties>(b);
    EXPECT_EQ(row<NumericStepper>("direction")->get_value(), c.direction);
    EXPECT_EQ(row<NumericStepper>("length")->get_value(), c.length);
    ok();
    EXPECT_EQ(b->direction, c.direction);
    EXPECT_EQ(b->length, c.length);
  }
}

// The ray has to go on the delete path too, not just at the commit. The second half opens a panel
// that has no ray to draw and checks that its edits still work.
TEST_F(RayCastPanel, DeletingTheBlockTakesTheRayDownAndNoSingleSelectionDrawsNone) {
  auto b = ray();
  open<ui::nodeproperties::RayCastProperties>(b);
  EXPECT_TRUE(rayShown()->get_visible());
  // The delete button ends the panel without ok(), so the ray must be hidden by this path itself.
  click(props()->deleteBtn);
  EXPECT_FALSE(rayShown()->get_visible());

  grid->selectedList = {};
  // Cleared so that the message looked for below can only come from the opening that follows.
  trace.clear();
  auto again = ray();
  open<ui::nodeproperties::RayCastProperties>(again);
  EXPECT_TRUE(trace.contains("no single entity selected - cannot render raycast"));
  EXPECT_FALSE(rayShown()->get_visible());
  row<NumericStepper>("length")->increment();
  EXPECT_EQ(again->length, 33) << "the panel works all the same";
  ok();
}

}  // namespace component_panels_test
