// The Shared, Player Count and Player Check panels on real blocks in the real pop-up: the start value at once
// and whole, the label and the level option at the commit, and the empty help key of all three.
#include <string>

#include "base/bitmapFont/BitmapTextField.hpp"
#include "editor/panels/MultiplayerProperties.hpp"
#include "editor/panels/PanelFixture.hpp"
#include "logic/multiplayer/PlayerCount.hpp"
#include "logic/multiplayer/SharedValue.hpp"
#include "support/TestPageBridge.hpp"

namespace multiplayer_panels_test {

using com::corvix::components::CheckBox;
using com::corvix::components::InputText;
using com::corvix::components::NumericStepper;
using logic::multiplayer::PlayerCount;
using logic::multiplayer::SharedValue;
using platform::Dynamic;

using MultiplayerPanels = panel_fixture::PanelTest;

// Player Check has no rows, but it must still open a panel with a working help button, so an empty
// row list is a valid result and not a missing panel.
TEST_F(MultiplayerPanels, EachBlockOpensItsRowsAndHelpAsksForTheEmptyKey) {
  struct Case {
    const char* path;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"logic.multiplayer.SharedValue",
       {"row: kind:caption field:- value:Label:", "row: kind:text field:tagText value:",
        "row: kind:caption field:- value:Current value:", "row: kind:stepper field:stepper value:0"}},
      {"logic.multiplayer.PlayerCount", {"row: kind:check field:levelOnly value:false"}},
      {"logic.multiplayer.PlayerCheck", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    open(block(c.path));
    const auto p = panel();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->describeRows(), c.rows);
    // Installed after the panel opens and again for each case, so the single call expected below
    // is the one made by this help click.
    const auto page = pagetest::TestPageBridge::install();
    click(p->helpButton);
    ASSERT_EQ(page->calls.size(), 1u);
    EXPECT_EQ(page->calls[0].name, "showSnippet");
    EXPECT_EQ(page->calls[0].args.at(0).toText(), "");
    // The bridge is shared by the whole process. Removing it here keeps this case's recorder from
    // receiving calls made later.
    platform::app::PageBridge::install(nullptr);
    ok();
    EXPECT_TRUE(records().empty()) << "opened and closed: nothing written";
  }
}

TEST_F(MultiplayerPanels, SharedStoresTheStepperTruncatedAtOnceAndTheLabelAtTheCommit) {
  auto b = std::dynamic_pointer_cast<SharedValue>(block("logic.multiplayer.SharedValue", Dynamic::record({{"startVal", 5}, {"tag", "coins"}})));
  const std::string before = graphText();
  open(b);
  const auto stepper = row<NumericStepper>("stepper");
  EXPECT_EQ(stepper->get_value(), 5);
  EXPECT_EQ(row<InputText>("tagText")->get_text(), "coins");
  // The fraction is cut off toward zero: 2.9 gives 2, and -2.9 gives -2, where rounding down would
  // give -3. For the same reason -0.5 gives 0.
  for (const auto& [typed, stored] : {std::pair{"2.9", 2}, std::pair{"-2.9", -2}, std::pair{"-0.5", 0}, std::pair{"41", 41}}) {
    SCOPED_TRACE(typed);
    typeNumber(stepper, typed);
    // Read while the pop-up is still open, which proves that the number does not wait for the
    // commit.
    EXPECT_EQ(b->get_startVal(), stored);
  }
  // A last value with a fraction, so the check after ok() shows that the commit keeps the whole 7
  // and does not bring back the typed 7.5.
  typeNumber(stepper, "7.5");
  type(row<InputText>("tagText"), "gems");
  EXPECT_EQ(b->get_tag(), std::optional<std::string>("coins")) << "the label waits for the commit";
  ok();
  EXPECT_EQ(b->get_startVal(), 7);
  EXPECT_EQ(b->get_tag(), std::optional<std::string>("gems"));
  // The view has to follow the new label as well; the block's own field alone would not show that
  // the face was redrawn.
  EXPECT_EQ(wb->viewFor(b)->nameTF->get_text(), std::optional<std::string>("gems")) << "the block face shows the label";
  // Five numbers typed one after another and the label at the commit still form one undo step.
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());
}

TEST_F(MultiplayerPanels, PlayerCountTakesTheLevelOptionOnlyAtTheCommit) {
  auto b = std::dynamic_pointer_cast<PlayerCount>(block("logic.multiplayer.PlayerCount"));
  const std::string before = graphText();
  open(b);
  click(row<CheckBox>("levelOnly"));
  // The panel has no write of its own on the tick, so the block changes only when ok() runs the
  // commit.
  EXPECT_FALSE(b->levelOnly) << "nothing before the pop-up closes";
  ok();
  EXPECT_TRUE(b->levelOnly);
  expectUndoneByteForByte(before, graphText());
  // Delete runs no commit: a tick then is lost with the block.
  auto other = std::dynamic_pointer_cast<PlayerCount>(block("logic.multiplayer.PlayerCount", Dynamic(), 200));
  // The pop-up itself is kept this time, because the Delete button belongs to it and not to the
  // panel.
  auto props = open(other);
  click(row<CheckBox>("levelOnly"));
  click(props->deleteBtn);
  // The test still holds the block after it is deleted, so its field can be read. It is false
  // because the tick never left the check box.
  EXPECT_FALSE(other->levelOnly);
}

}  // namespace multiplayer_panels_test
