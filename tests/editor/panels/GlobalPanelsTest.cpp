// The Global panel on real blocks in the real pop-up: the picker of registered names, the "New Name" pop-up on
// the overlay, links dropped by a global of another kind, the commit's rules and saved tags no row can show.
#include <optional>
#include <string>
#include <vector>

#include "base/RunState.hpp"
#include "editor/panels/GlobalProperties.hpp"
#include "editor/panels/NewNameWindow.hpp"
#include "editor/panels/PanelFixture.hpp"
#include "logic/logic/Global.hpp"
#include "widgets/CustomButton.hpp"

namespace global_panels_test {

using com::corvix::components::ComboBox;
using com::corvix::components::InputText;
using logic::logic::Global;
using platform::Dynamic;
using ui::nodeproperties::GlobalProperties;
using ui::nodeproperties::NewNameWindow;

// The tests open Global blocks, pick entries by name and follow the chosen tag from the picker
// through the registry to the block. A tag is a name and a kind joined by a colon, and the picker
// shows the name alone. Choosing an entry writes the tag at once, and ok() applies the choice
// again, so tests look at the block on both sides of ok(). "Add New Name" instead puts a window on
// the overlay, which the panel holds in newNameWindow until it is confirmed, cancelled or
// replaced, or the panel closes.
class GlobalPanels : public panel_fixture::PanelTest {
 protected:
  // The name in the tag needs no panel to be registered: creating the block is enough for other
  // panels to list it.
  std::shared_ptr<Global> global(const std::string& tag, double x = 0) {
    return std::dynamic_pointer_cast<Global>(block("logic.logic.Global", Dynamic::record({{"tag", tag}}), x));
  }
  std::shared_ptr<GlobalProperties> globalPanel() const { return std::dynamic_pointer_cast<GlobalProperties>(panel()); }
  std::shared_ptr<ComboBox> picker() const { return row<ComboBox>("tagText"); }
  // The picker's entries, read from its list once opened, else from what waits for it.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    if (const auto items = picker()->get_items())
      for (const auto& item : *items) names.push_back(item.toText());
    else
      for (const auto& item : picker()->get_pendingItems()) names.push_back(item.toText());
    return names;
  }
  // Looks the entry up by its text, so tests don't depend on its position. A failed assertion
  // leaves only this helper, not the test that called it, which then goes on without a choice.
  void chooseEntry(const std::string& name) {
    const auto names = entries();
    const auto at = std::find(names.begin(), names.end(), name);
    ASSERT_NE(at, names.end()) << name;
    choose(picker(), static_cast<std::int32_t>(at - names.begin()));
  }
  std::shared_ptr<NewNameWindow> popUp() const { return globalPanel() ? globalPanel()->newNameWindow : nullptr; }
  // A window the test still holds may already be off the overlay, so its parent is what counts. A
  // null window gives false.
  static bool onOverlay(const std::shared_ptr<NewNameWindow>& window) {
    return window && window->get_parent() == RunState::overlay;
  }
};

TEST_F(GlobalPanels, ThePickerListsTheRegisteredNamesThenAddNewNameAndShowsTheBlocksOwn) {
  auto untagged = block("logic.logic.Global");
  open(untagged);
  EXPECT_EQ(panel()->describeRows(),
            (std::vector<std::string>{"row: kind:caption field:- value:Name:", "row: kind:custom field:tagText value:none"}));
  EXPECT_EQ(panel()->helpLink, std::optional<std::string>("Global"));
  // A block without a tag adds no name to the list, so only the fixed last entry is there.
  EXPECT_EQ(entries(), std::vector<std::string>{"Add New Name"});
  EXPECT_EQ(picker()->get_labelButton()->get_label(), "Global Name");
  ok();

  global("score:Number", 200);
  auto named = global("name:Text", 400);
  open(named);
  // The block with "score" was made first, yet "name" is listed before it, so the order is not
  // that of creation.
  EXPECT_EQ(entries(), (std::vector<std::string>{"name", "score", "Add New Name"}));
  EXPECT_EQ(picker()->get_selectedItem().toText(), "name");
  EXPECT_EQ(picker()->get_labelButton()->get_label(), "name");
  EXPECT_TRUE(trace.contains("[+] add tag:name:Text name:name type:1"));
  ok();
  EXPECT_TRUE(records().empty()) << "opened and closed: nothing written";
}

TEST_F(GlobalPanels, ANewNameFromThePopUpIsRegisteredWithItsKindAndChosen) {
  struct Case {
    const char* typed;
    std::int32_t kind;  // the type list's item, -1 for none
    const char* tag;    // null: refused
  };
  // The colon separates name from kind in a tag, so colons typed in the name become dots:
  // "many:x:y" with the fourth kind gives "many.x.y:TextList". With no kind chosen the tag gets
  // Number. The picker's own entry is refused as a name, since the two could not be told apart.
  const Case cases[] = {
      {"a:b", -1, "a.b:Number"},
      {"words", 1, "words:Text"},
      {"many:x:y", 3, "many.x.y:TextList"},
      {"Add New Name", 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    auto b = std::dynamic_pointer_cast<Global>(block("logic.logic.Global"));
    // Kept from before the panel opens, so the refused case can show that the registry did not
    // change.
    const auto registered = Global::allTags();
    open(b);
    const auto listed = entries();
    chooseEntry("Add New Name");
    const auto window = popUp();
    ASSERT_TRUE(onOverlay(window));
    EXPECT_EQ(window->get_title(), std::optional<std::string>("New Name"));
    EXPECT_EQ(window->get_width(), 294);
    EXPECT_EQ(window->get_x(), (RunState::WIDTH - 294) / 2.0);
    EXPECT_EQ(window->get_y(), (RunState::HEIGHT - 280) / 2.0);
    EXPECT_EQ(window->newName->get_text(), "Global Value 1");
    EXPECT_EQ(window->type->get_labelButton()->get_label(), "Number");
    type(window->newName, c.typed);
    if (c.kind >= 0) choose(window->type, c.kind);
    click(window->okBtn);
    // The test's own pointer keeps the window alive after the panel lets go of it, so its parent
    // can still be read.
    EXPECT_FALSE(onOverlay(window));
    EXPECT_FALSE(popUp());
    if (c.tag) {
      EXPECT_EQ(b->get_tag(), std::optional<std::string>(c.tag));
      // The new name is expected first in the list. Cutting the tag at its first colon gives the
      // whole name, "a.b" from "a.b:Number", because no colon is left in the name itself.
      EXPECT_EQ(entries().front(), std::string(c.tag).substr(0, std::string(c.tag).find(':')));
      EXPECT_EQ(picker()->get_selectedItem().toText(), entries().front());
      EXPECT_TRUE(trace.contains(std::string("Add new global:") + c.tag));
    } else {
      EXPECT_EQ(b->get_tag(), std::optional<std::string>(""));
      EXPECT_EQ(Global::allTags(), registered);
      EXPECT_EQ(entries(), listed);
    }
    ok();
    // The commit applies the choice once more and must end with the same tag; after a refusal it
    // stays empty.
    EXPECT_EQ(b->get_tag(), std::optional<std::string>(c.tag ? c.tag : ""));
  }
}

TEST_F(GlobalPanels, AGlobalOfAnotherKindDropsTheBlocksLinksFirstAndOneOfItsOwnKindKeepsThem) {
  auto g = global("n:Number");
  global("m:Number", 200);
  global("t:Text", 400);
  auto feed = block("logic.logic.Value", Dynamic(), 600), sink = block("logic.logic.Value", Dynamic(), 800);
  // One link on each side of the global, so the count of 2 covers its input and its output.
  ASSERT_TRUE(logic::Link::connect(feed->outputs.at(0), g->inputs.at(0)));
  ASSERT_TRUE(logic::Link::connect(g->outputs.at(0), sink->inputs.at(0)));
  const std::string before = graphText();
  open(g);
  chooseEntry("m");
  EXPECT_EQ(g->get_tag(), std::optional<std::string>("m:Number"));
  // "m" has the same kind as "n", so both links stay. The next choice, "t", holds Text, and both
  // must go before ok().
  EXPECT_EQ(linkCount(g), 2u);
  chooseEntry("t");
  EXPECT_EQ(g->get_tag(), std::optional<std::string>("t:Text"));
  EXPECT_EQ(g->get_dataType(), 1);
  EXPECT_EQ(linkCount(g), 0u) << "dropped at once";
  ok();
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());
  // Both choices and the dropped links form one record, so one undo brings the two links back.
  cls->behaviors()->undo();
  EXPECT_EQ(linkCount(g), 2u);
}

TEST_F(GlobalPanels, TheCommitAppliesTheChoiceAgainAndLeavesTheBlockAloneWithoutOne) {
  // "Add New Name" left chosen, the pop-up cancelled: a tagged block keeps its tag.
  auto tagged = global("hp:Number");
  open(tagged);
  chooseEntry("Add New Name");
  const auto cancelled = popUp();
  click(cancelled->cancelBtn);
  EXPECT_FALSE(onOverlay(cancelled));
  ok();
  EXPECT_TRUE(trace.contains("(new label) leave alone"));
  EXPECT_EQ(tagged->get_tag(), std::optional<std::string>("hp:Number"));

  // An untagged block with nothing chosen.
  auto untagged = block("logic.logic.Global", Dynamic(), 200);
  open(untagged);
  ok();
  EXPECT_TRUE(trace.contains("Error! unable to find type for tag:null"));

  // Closed with the pop-up open: the pop-up goes too; the untagged block is given the empty tag it has. A second
  // "Add New Name" replaces the first pop-up rather than leaving it behind.
  open(untagged);
  chooseEntry("Add New Name");
  const auto first = popUp();
  // The first window is still open here. Each one is held in a variable, because the panel keeps
  // only the latest and the test has to see that the first left the overlay.
  chooseEntry("Add New Name");
  const auto left = popUp();
  ASSERT_TRUE(onOverlay(left));
  EXPECT_NE(left, first);
  EXPECT_FALSE(onOverlay(first));
  ok();
  EXPECT_FALSE(onOverlay(left));
  EXPECT_TRUE(trace.contains("(new label) set tag to blank"));
  EXPECT_EQ(untagged->get_tag(), std::optional<std::string>(""));

  // A name that left the registry after the panel opened.
  global("gone:Number", 400);
  open(tagged);
  // This has to come after open(): the picker already holds the name, so it can still be chosen
  // once the registry has lost it. The registry is keyed by the full tag, while the picker is
  // asked for "gone" alone.
  Global::globals.erase("gone:Number");
  chooseEntry("gone");
  EXPECT_TRUE(trace.contains("Error! unable to find typre for tag:gone"));
  ok();
  // The choice and the commit trace messages of their own, so the two checks show that each looked
  // the name up and failed, leaving the old tag in place.
  EXPECT_TRUE(trace.contains("Error! unable to find type for tag:gone"));
  EXPECT_EQ(tagged->get_tag(), std::optional<std::string>("hp:Number"));
  EXPECT_TRUE(records().empty());
}

TEST_F(GlobalPanels, SavedTagsAndKindsNoRowShowsAreTracedAndKeptWhenClosedUnchanged) {
  struct Case {
    Dynamic record;
    const char* traced;
    const char* shown;  // the picker's choice
  };
  // An unknown kind is taken as Number, and a saved dataType of 99 gives way to the kind in the
  // tag, traced as type 1. A name of 5000 characters is too long for the picker, which opens with
  // nothing chosen.
  const Case cases[] = {
      {Dynamic::record({{"tag", "x:Bogus"}}), "Warning: missing tag type. assigning Number...", "x"},
      {Dynamic::record({{"tag", "y:Text"}, {"dataType", 99}}), "[+] add tag:y:Text name:y type:1", "y"},
      {Dynamic::record({{"tag", std::string(5000, 'z') + ":Number"}}), "more than the name picker shows", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.traced);
    auto b = block("logic.logic.Global", c.record);
    const std::string before = text(b);
    // Cleared after the block is built, so the expected message must come from opening the panel.
    trace.clear();
    open(b);
    EXPECT_TRUE(trace.contains(c.traced));
    EXPECT_EQ(picker()->get_selectedItem().isNull() ? std::string() : picker()->get_selectedItem().toText(), c.shown);
    ok();
    // The block's text must not change even where the panel assumed another kind or could not show
    // the name.
    EXPECT_EQ(text(b), before);
    EXPECT_TRUE(records().empty());
  }
}

}  // namespace global_panels_test
