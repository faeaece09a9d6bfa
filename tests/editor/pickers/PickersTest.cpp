// The pickers of block settings panels on the sample game's first level, Meadow: its classes in the library's
// order, its entities by name, read back to their ids; and the font picker.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "editor/pickers/Pickers.hpp"
#include "game/SampleGameSupport.hpp"
#include "logic/hud/Label.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/UI.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/List.hpp"

namespace {

using com::corvix::components::ComboBox;
using platform::Dynamic;
using platform::system::TraceCapture;
using util::Pickers;
using Names = std::vector<std::string>;

// Item texts, whether the list is made yet or not.
Names itemsOf(const ComboBox& box) {
  Names out;
  // The list is made when the box first opens. Until then the items wait in the box, so reading
  // only the list would show a closed picker as empty.
  if (const auto& list = box.get_list()) {
    for (const Dynamic& item : *list->get_items()) out.push_back(item.toText());
  } else {
    for (const Dynamic& item : box.get_pendingItems()) out.push_back(item.toText());
  }
  return out;
}

std::string selectedOf(const ComboBox& box) {
  const Dynamic item = box.get_selectedItem();
  // Turns "nothing selected" into a text, so that the case tables can expect it like any other
  // item.
  return item.isNull() ? std::string("(none)") : item.toText();
}

// The user's pick in an open box: the list's choice, which the box passes on as "select".
void pick(ComboBox& box, const std::string& name) {
  platform::events::Event click("click");
  // The choice is made on the list, so a box never opened must open first. One that already has
  // its list is not opened again.
  if (!box.get_list()) box.onDropDown(click);
  box.get_list()->set_selectedItem(Dynamic(name));
}

// Ids of classes, as the class picker takes them. Ids of placed entities, such as 81401 for "Crate
// 2", are a separate set.
constexpr std::int32_t kCrate = 3106, kCloud = 3104;

// Starts the sample game for each test and insists on its level Meadow, because the names, counts
// and ids expected below belong to that level. The panel is the parent on which the pickers are
// built.
class MeadowPickers : public shelltest::SampleGameShell {
 protected:
  void SetUp() override {
    SampleGameShell::SetUp();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no picker is built without
    // a running level.
    ASSERT_TRUE(launchSampleGame());
    ASSERT_EQ(game::World::currentLevel()->get_name(), "Meadow");
    panel = std::make_shared<platform::display::Sprite>();
  }
  std::shared_ptr<platform::display::Sprite> panel;
};

// The game layer's physical classes as the library orders them.
const Names kPhysical = {"Ball", "BigCrate", "Cave Player", "Coin", "Crate", "Critter", "Door",
                         "Exit", "Ground", "Hero", "Player", "Rock", "Spark"};

TEST_F(MeadowPickers, ClassPickerListsTheLibraryInItsOrder) {
  struct Case {
    const char* what;
    std::int32_t entityId, classId;
    const char* label;
    bool placedOnly, physicalOnly;
    Names head, tail;  // the first and the last items
    // 0 leaves the number of items unchecked.
    std::size_t count;
    const char* selected;
  };
  // The 13 physical classes make 14 items with "Any Type" in front, and all layers together give
  // 17 without it. A class id of -1 lets the entity decide, so 81201 selects "Cloud", but a class
  // id of 0 selects nothing even though 81401 is a crate.
  const Case cases[] = {
      {"physical with Any Type", -1, -1, "Any Type", false, true, {"Any Type", "Ball"}, {"Spark"}, 14, "(none)"},
      {"Select Type has no Any Type", -1, kCrate, "Select Type", false, true, {"Ball"}, {"Spark"}, 13, "Crate"},
      {"every layer: interface, then background", -1, -1, "Select Type", false, false, {"Ball"},
       {"Heart", "Cloud", "Hill"}, 17, "(none)"},
      {"preselected by a background entity", 81201, -1, "Any Type", false, false, {"Any Type"}, {}, 0, "Cloud"},
      {"physical only looks on the game layer", 81201, -1, "Any Type", false, true, {"Any Type"}, {}, 14, "(none)"},
      {"no entity of that id", 999, -1, "Any Type", false, false, {"Any Type"}, {}, 0, "(none)"},
      {"class id 0 is none", 81401, 0, "Any Type", false, false, {"Any Type"}, {}, 0, "(none)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto picker = Pickers::buildEntityClassPicker(panel, c.entityId, c.classId, c.label, c.placedOnly, c.physicalOnly);
    const Names items = itemsOf(*picker);
    // Must stop the test if it fails: the iterator steps below would otherwise run past the ends
    // of a short list.
    ASSERT_GE(items.size(), c.head.size() + c.tail.size());
    EXPECT_EQ(Names(items.begin(), items.begin() + c.head.size()), c.head);
    EXPECT_EQ(Names(items.end() - c.tail.size(), items.end()), c.tail);
    if (c.count) {
      EXPECT_EQ(items.size(), c.count);
    }
    if (c.physicalOnly) {
      // Compares the last 13 items as a whole, which checks the order and skips a leading "Any
      // Type".
      EXPECT_EQ(Names(items.end() - kPhysical.size(), items.end()), kPhysical);
      for (const char* ghost : {"Cloud", "Hill", "Heart", "Fountain"})
        EXPECT_EQ(std::count(items.begin(), items.end(), ghost), 0) << ghost;
    }
    EXPECT_EQ(selectedOf(*picker), c.selected);
    EXPECT_EQ(picker->get_defaultLabel(), c.label);
    // The builder itself adds the picker to the panel, so callers need not.
    EXPECT_EQ(picker->get_parent().get(), panel.get());
  }
}

TEST_F(MeadowPickers, PlacedOnlyListsEachPlacedClassOnce) {
  const auto picker = Pickers::buildEntityClassPicker(panel, -1, -1, "Any Type", true, false);
  const Names items = itemsOf(*picker);
  EXPECT_EQ(items.front(), "Any Type");
  // A set drops repeats, so equal sizes mean that no class is listed twice, although Meadow holds
  // three crates.
  const std::set<std::string> distinct(items.begin(), items.end());
  EXPECT_EQ(distinct.size(), items.size());
  for (const char* placed : {"Player", "Crate", "BigCrate", "Cloud", "Heart"})
    EXPECT_EQ(std::count(items.begin(), items.end(), placed), 1) << placed;
  EXPECT_EQ(std::count(items.begin(), items.end(), "Cave Player"), 0);  // a class of Cavern only
}

TEST_F(MeadowPickers, EntityPickerFollowsItsClassPickerAndReadsBack) {
  TraceCapture trace;
  const auto classes = Pickers::buildEntityClassPicker(panel, -1, -1, "Any Type", false, true);
  // Built without an "any" entry and with no entity chosen, so while the class is "Any Type" there
  // is nothing to offer: the box is disabled and empty, and both lookups leave their trace.
  const auto entities = Pickers::buildEntityPicker(false, classes, -1);
  EXPECT_EQ(entities->get_parent().get(), panel.get());
  EXPECT_EQ(entities->get_defaultLabel(), "Select Object");
  EXPECT_FALSE(entities->get_enabled());
  EXPECT_TRUE(itemsOf(*entities).empty());
  EXPECT_TRUE(trace.contains("Error - object not found:-1"));
  EXPECT_TRUE(trace.contains("Error - no object found, and ANY not available!"));

  // A listener the panel adds later already sees the new class's entities.
  Names seenByPanel;
  classes->addEventListener(platform::events::Event::SELECT,
                            platform::events::Listener([&](platform::events::Event&) { seenByPanel = itemsOf(*entities); }));
  // The entity picker listens to the class picker from the moment it is built, ahead of the
  // listener added above. If it refilled later, seenByPanel would still be empty.
  pick(*classes, "Crate");
  EXPECT_EQ(Pickers::extractSelectedClassId(*classes), kCrate);
  EXPECT_TRUE(entities->get_enabled());
  const Names crates = {"Crate 1", "Crate 2", "Crate 3"};
  EXPECT_EQ(itemsOf(*entities), crates);
  EXPECT_EQ(seenByPanel, crates);
  // A refill selects nothing by itself when there is no "any" entry to fall back on.
  EXPECT_EQ(selectedOf(*entities), "(none)");

  pick(*entities, "Crate 2");
  // The box holds only names, so "Crate 2" is looked up in the level to get its id.
  EXPECT_EQ(Pickers::extractSelectedEntityId(*entities), 81401);
  EXPECT_EQ(Pickers::extractSelectedEntityId(*entities, kCrate), 81401);
  trace.clear();
  // The optional class id must agree with the entity found. "Crate 2" is no cloud, so the result
  // is 0 and the mismatch is traced.
  EXPECT_EQ(Pickers::extractSelectedEntityId(*entities, kCloud), 0);
  EXPECT_TRUE(trace.contains("Names match, but classes DON'T! ..."));

  // Back to any type: nothing of that class, and the list is cleared, not appended to.
  pick(*classes, "Any Type");
  // "Any Type" reads back as class 0, not as the -1 that the builder takes for no class given.
  EXPECT_EQ(Pickers::extractSelectedClassId(*classes), 0);
  EXPECT_TRUE(itemsOf(*entities).empty());
}

TEST_F(MeadowPickers, EntityPickerOffersAnyAndPreselects) {
  struct Case {
    const char* what;
    std::int32_t classId, entityId;
    const char* selected;
    std::int32_t readBack;
  };
  // Entity id 0 asks for any entity and reads back as 0. The unknown 4242 ends in the same place
  // only because these pickers offer "Any Object".
  const Case cases[] = {
      {"a crate", kCrate, 81401, "Crate 2", 81401},
      {"a background entity reads back as itself", kCloud, 81201, "Cloud 2", 81201},
      {"any entity", kCrate, 0, "Any Object", 0},
      {"an id not in the level falls back on any", kCrate, 4242, "Any Object", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The class is chosen at building time, so the entity picker is filled and enabled straight
    // away, without a pick.
    const auto classes = Pickers::buildEntityClassPicker(panel, -1, c.classId, "Any Type");
    const auto entities = Pickers::buildEntityPicker(true, classes, c.entityId);
    EXPECT_EQ(entities->get_defaultLabel(), "Any Object");
    EXPECT_TRUE(entities->get_enabled());
    EXPECT_EQ(itemsOf(*entities).front(), "Any Object");
    EXPECT_EQ(selectedOf(*entities), c.selected);
    EXPECT_EQ(Pickers::extractSelectedEntityId(*entities), c.readBack);
  }
}

TEST_F(MeadowPickers, OpeningTheClassPickerKeepsTheEntityChosen) {
  const auto classes = Pickers::buildEntityClassPicker(panel, -1, kCrate, "Any Type");
  const auto entities = Pickers::buildEntityPicker(true, classes, 81401);
  // The first opening makes the list and hands it the preselection, which the list announces as a choice.
  platform::events::Event click("click");
  // That announcement names the class already shown. Treating it as a change would refill the
  // entities and lose "Crate 2".
  classes->onDropDown(click);
  EXPECT_EQ(selectedOf(*entities), "Crate 2");
  EXPECT_EQ(Pickers::extractSelectedEntityId(*entities), 81401);
  pick(*classes, "Crate");  // the same class again: nothing to fill anew
  EXPECT_EQ(selectedOf(*entities), "Crate 2");
}

TEST_F(MeadowPickers, FontPickerListsPixelFontsThenOutlineFontsBackwards) {
  const auto picker = Pickers::buildFontPicker(panel, std::string("oduda"));
  EXPECT_EQ(picker->get_width(), 190);
  EXPECT_EQ(picker->get_height(), 32);
  EXPECT_EQ(picker->get_defaultLabel(), "Select Font");
  const Names items = itemsOf(*picker);
  // Items 0 to 50 and 51 to 88 are two runs of 51 and 38 names, 89 in all. Checking the first and
  // last name of each run pins where the runs meet and which way they go.
  ASSERT_EQ(items.size(), 89u);
  EXPECT_EQ(items[0], "zombie");
  EXPECT_EQ(items[50], "04b09");
  EXPECT_EQ(items[51], "woodennickel");
  EXPECT_EQ(items[88], "acidic");
  EXPECT_EQ(selectedOf(*picker), "oduda");
  // Without a font name nothing is preselected.
  EXPECT_EQ(selectedOf(*Pickers::buildFontPicker(panel)), "(none)");

  // Every name once; "titan" stands before "sensei"; none of the Label block's retired fonts.
  EXPECT_EQ(std::set<std::string>(items.begin(), items.end()).size(), 89u);
  const auto& fonts = util::UI::FONTS;
  // Looks at UI::FONTS itself, not at the picker's items, so the check does not depend on how the
  // picker orders them.
  EXPECT_LT(std::find(fonts.begin(), fonts.end(), "titan"), std::find(fonts.begin(), fonts.end(), "sensei"));
  for (const auto& old : logic::hud::Label::deprecatedFonts)
    EXPECT_EQ(std::count(items.begin(), items.end(), std::string(old)), 0) << old;
}

}  // namespace
