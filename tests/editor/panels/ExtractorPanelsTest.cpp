// The Extractor block's panel on a real block in the real pop-up, over a current level of placed entities:
// the property list of the target's class line, the two radio buttons and the two pickers, every choice written
// at once, the commit letting the lists go, and saved values the panel cannot show.
#include <algorithm>
#include <string>
#include <vector>

#include "core/Entity.hpp"
#include "editor/panels/ExtractorProperties.hpp"
#include "editor/panels/PanelFixture.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "logic/properties/Extractor.hpp"
#include "render/TileRenderSurface.hpp"
#include "base/Config.hpp"

namespace extractor_panels_test {

using com::corvix::components::ComboBox;
using com::corvix::components::RadioButton;
using logic::properties::Extractor;
using platform::Dynamic;
using Names = std::vector<std::string>;

constexpr std::int32_t kLevelId = 3;
// The names each entity offers, in list order; custom names come after them. The positions matter
// to the test that changes the class, where "name" sits at 11, counted from 0.
const Names kFixed = {"x", "y", "alpha", "rotation", "spin speed", "x velocity", "y velocity", "x scale", "y scale",
                      "starting value", "id", "name"};

// A combo whose list has not been filled yet still holds its items as pending, so they are read
// from there. This lets a test look at a picker without opening it first.
Names itemsOf(const ComboBox& box) {
  Names out;
  const auto& items = box.get_list() && box.get_list()->get_items() ? *box.get_list()->get_items() : box.get_pendingItems();
  for (const Dynamic& item : items) out.push_back(item.toText());
  return out;
}
// No selection reads as "none", the same word the expected panel rows use.
std::string chosenOf(const ComboBox& box) {
  const Dynamic item = box.get_selectedItem();
  return item.isNull() ? std::string("none") : item.toText();
}
// The first list is taken by value, so appending leaves kFixed as it is.
Names joined(Names a, const Names& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The block's own class C under B under A, each with custom values; a level holding two crates, a ball and a
// crate without a name.
class ExtractorPanels : public panel_fixture::PanelTest {
 protected:
  // Order counts here: the configuration is in use before it is loaded, the classes and the level
  // exist before entities are placed, and the level is the world's current one before a panel
  // opens, because the panel looks targets up there.
  void SetUp() override {
    PanelTest::SetUp();
    world = game::World::get_instance();
    world->zembrixVersion = 2;
    pkg.addConfig("http://127.0.0.1:9/api");
    // The level's own entity list is answered as empty, so the four entities placed below are all
    // it holds.
    pkg.addAnswer("entity", kLevelId, "for_level", "[]");
    pkg.use();
    config.load();
    a = libraryClass(4101, "A", {"mood:Text", "hp:Number"});
    b = libraryClass(4102, "B", {"speed:Number"});
    cls->set_name("C");
    // A custom property is written as name and kind with a colon between. The picker lists the
    // name alone, and the kind decides the type of the block's output.
    cls->behaviors()->customProps = {"label:Text", "score:Number"};
    b->updateParent(a);
    cls->updateParent(b);
    world->library->insert(cls);
    crate = libraryClass(4103, "Crate", {"weight:Number", "owner:Text"});
    ball = libraryClass(4104, "Ball", {});
    platform::system::TraceCapture quiet;
    level = game::Level::create(Dynamic::record({{"id", kLevelId}, {"name", "L"}}));
    level->renderSurface = render::TileRenderSurface::create();
    RunState::mode = RunState::BUILD_MODE;
    world->set_level(level);
    level->processEntityList(10);
    // "Crate 2" goes in before "Crate 1", so the order in the entity picker shows that it sorts by
    // name and not by placing.
    place(crate, 501, "Crate 2");
    place(crate, 502, "Crate 1");
    place(crate, 503, "");
    place(ball, 601, "Ball");
  }

  std::shared_ptr<core::EntityClass> libraryClass(std::int32_t id, const std::string& name, const Names& props) {
    auto c = core::EntityClass::create(id);
    c->set_name(name);
    c->behaviors()->customProps = props;
    world->library->insert(c);
    return c;
  }
  // Id and name are set before the insert, so the level takes in an entity that already has both.
  void place(const std::shared_ptr<core::EntityClass>& c, std::int32_t id, const std::string& name) {
    auto e = c->createEntity(0, 0, false);
    e->set_id(id);
    e->name = name;
    level->insert(e);
  }
  std::shared_ptr<Extractor> extractor(std::int32_t targetId, const std::string& prop) {
    return std::dynamic_pointer_cast<Extractor>(
        block("logic.properties.Extractor", Dynamic::record({{"targetId", targetId}, {"prop", prop}, {"version", 2}})));
  }
  // The pointer's pick of the item of that text.
  void pick(const std::string& field, const std::string& text) {
    // Looks the item up by its text and chooses it by position, so tests do not depend on list
    // positions. The ASSERT ends this helper only; the calling test goes on.
    const auto box = row<ComboBox>(field);
    const Names items = itemsOf(*box);
    const auto at = std::find(items.begin(), items.end(), text);
    ASSERT_NE(at, items.end()) << text;
    choose(box, static_cast<std::int32_t>(at - items.begin()));
  }

  std::shared_ptr<game::World> world;
  std::shared_ptr<game::Level> level;
  std::shared_ptr<core::EntityClass> a, b, crate, ball;
  shelltest::Package pkg;
  util::Config config;
};

// Target 0 means the block's own entity, here of class C, so the list is built from C and its
// ancestors and the two pickers for another entity are switched off.
TEST_F(ExtractorPanels, ItsOwnClassOpensWithTheFixedNamesThenEachAncestorsCustomNamesNearestFirst) {
  auto x = extractor(0, "spin speed");
  open(x);
  ASSERT_TRUE(expectPanel({"row: kind:radio field:currentObject value:true", "row: kind:radio field:selectObject value:false",
                           "row: kind:custom field:entityClassPicker value:none",
                           "row: kind:custom field:entityPicker value:none",
                           "row: kind:custom field:propPicker value:spin speed"},
                          "Extractor"));
  // Twelve fixed names, then label and score from C, speed from its parent B, and mood and hp from
  // A at the top.
  EXPECT_EQ(itemsOf(*row<ComboBox>("propPicker")), joined(kFixed, {"label", "score", "speed", "mood", "hp"}));
  EXPECT_FALSE(row<ComboBox>("entityClassPicker")->get_enabled());
  EXPECT_FALSE(row<ComboBox>("entityPicker")->get_enabled());
  // Only the placed classes, each once.
  EXPECT_EQ(itemsOf(*row<ComboBox>("entityClassPicker")), (Names{"Crate", "Ball"}));
  ok();
  EXPECT_TRUE(records().empty()) << "opened and closed: nothing written";
}

// Walks the way to another entity: the radio button just enables the pickers, the class refills
// the entity and property lists, and the entity picked is what sets targetId. Each step checks
// that nothing was written too early.
TEST_F(ExtractorPanels, AnotherEntityIsReadByItsClassesNamesAndTheIdOfThePickedName) {
  auto x = extractor(0, "x");
  const std::string before = graphText();
  open(x);
  click(row<RadioButton>("selectObject"));
  EXPECT_EQ(x->targetId, 0) << "no entity shown yet";
  EXPECT_TRUE(row<ComboBox>("entityClassPicker")->get_enabled());
  pick("entityClassPicker", "Crate");
  // Three crates were placed, and the nameless one is listed too, under "no name".
  EXPECT_EQ(itemsOf(*row<ComboBox>("entityPicker")), (Names{"no name", "Crate 1", "Crate 2"}));
  // The list is built anew for Crate, which has no parent: its own two names follow the fixed
  // ones, and those of C, B and A are gone.
  EXPECT_EQ(itemsOf(*row<ComboBox>("propPicker")), joined(kFixed, {"weight", "owner"}));
  EXPECT_EQ(x->targetId, 0) << "a class alone picks no entity";
  pick("entityPicker", "Crate 2");
  EXPECT_EQ(x->targetId, 501);
  pick("propPicker", "owner");
  EXPECT_EQ(x->get_prop(), "owner");
  EXPECT_EQ(x->get_dataType(), 1) << "the tag's kind, Text";
  EXPECT_EQ(x->get_status(), std::optional<std::string>("other owner"));
  // A name no entity bears reads the block's own entity.
  pick("entityPicker", "no name");
  // "no name" is only a label, so the lookup by name finds no entity and the target falls back to
  // 0, even though crate 503 exists.
  EXPECT_EQ(x->targetId, 0);
  pick("entityPicker", "Crate 1");
  ok();
  EXPECT_EQ(x->targetId, 502);
  // The target changed from 0 to 501, back to 0 and on to 502, and the property changed as well;
  // undo must lead back to the text before all of it.
  expectUndoneByteForByte(before, graphText());

  // Reopened, it shows the target's class, entity and property.
  open(x);
  EXPECT_EQ(chosenOf(*row<ComboBox>("entityClassPicker")), "Crate");
  EXPECT_EQ(chosenOf(*row<ComboBox>("entityPicker")), "Crate 1");
  EXPECT_EQ(chosenOf(*row<ComboBox>("propPicker")), "owner");
  EXPECT_TRUE(row<RadioButton>("selectObject")->get_selected());
}

// Going from Crate to Ball rebuilds the property list, and the position of the old choice decides
// what happens to it, not whether Ball has that name too.
TEST_F(ExtractorPanels, AnotherClassMovesALateChoiceBackToXAndKeepsAnEarlyOne) {
  struct Case {
    const char* prop;
    bool listOpened;  // whether the property list was opened before
    const char* after;
  };
  // Ball offers the twelve fixed names, positions 0 to 11. "starting value" at 9 and "id" at 10
  // stay; "name" at 11 and Crate's "weight" at 12 go back to "x". The outcome for "name" is the
  // same whether or not the list was opened.
  const Case cases[] = {
      {"name", false, "x"}, {"name", true, "x"}, {"weight", false, "x"}, {"id", false, "id"}, {"starting value", true, "starting value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.prop) + (c.listOpened ? " opened" : ""));
    auto x = extractor(501, c.prop);
    open(x);
    ASSERT_EQ(chosenOf(*row<ComboBox>("propPicker")), c.prop);
    // Picks the property already chosen, which opens the list without changing the choice.
    if (c.listOpened) pick("propPicker", c.prop);
    pick("entityClassPicker", "Ball");
    EXPECT_EQ(chosenOf(*row<ComboBox>("propPicker")), c.after);
    EXPECT_EQ(x->get_prop(), c.after) << "the block reads what the list shows";
    EXPECT_EQ(x->targetId, 501) << "kept until an entity is picked";
    ok();
  }
}

// Returning to the own entity resets the property to "x", which turns the output from text (1) to
// number (2). A link that carried text no longer fits and is dropped.
TEST_F(ExtractorPanels, FromThisObjectReadsXOfTheOwnEntityAndDropsTheTextOutputsLinks) {
  auto x = extractor(501, "owner");
  ASSERT_EQ(x->get_dataType(), 1);
  auto sink = block("logic.data.TextCase", Dynamic(), 300);
  ASSERT_TRUE(logic::Link::connect(x->outputs.at(0), sink->inputs.at(0)));
  // Taken with the link in place, so the undo must bring it back along with the target and
  // property.
  const std::string before = graphText();
  open(x);
  click(row<RadioButton>("currentObject"));
  EXPECT_EQ(x->targetId, 0);
  EXPECT_EQ(x->get_prop(), "x");
  EXPECT_EQ(x->get_dataType(), 2);
  EXPECT_EQ(linkCount(x), 0u);
  EXPECT_EQ(x->get_status(), std::optional<std::string>("this x"));
  EXPECT_EQ(chosenOf(*row<ComboBox>("entityClassPicker")), "none");
  EXPECT_FALSE(row<ComboBox>("entityClassPicker")->get_enabled());
  EXPECT_FALSE(row<ComboBox>("entityPicker")->get_enabled());
  // The list again shows the names of the block's own class line in place of Crate's.
  EXPECT_EQ(itemsOf(*row<ComboBox>("propPicker")), joined(kFixed, {"label", "score", "speed", "mood", "hp"}));
  ok();
  // The undo brings the link back with the other entity's property.
  expectUndoneByteForByte(before, graphText());
}

// Widgets held after the commit can still be operated, but their changes must no longer reach the
// block or each other.
TEST_F(ExtractorPanels, TheCommitClosesTheListsAndStopsListening) {
  auto x = extractor(0, "x");
  open(x);
  // Both pointers are fetched while the panel is open, since row() looks widgets up in the open
  // panel.
  const auto props = row<ComboBox>("propPicker");
  const auto classes = row<ComboBox>("entityClassPicker");
  platform::events::Event press(platform::events::MouseEvent::CLICK);
  props->onDropDown(press);
  ASSERT_TRUE(props->get_isOpen());
  ok();
  EXPECT_FALSE(props->get_isOpen());
  // Position 1 is "y". Had the panel still been listening, the block would now read "y" instead of
  // "x".
  props->get_list()->set_selectedIndex(1);
  classes->onDropDown(press);
  classes->get_list()->set_selectedIndex(0);
  EXPECT_EQ(x->get_prop(), "x");
  // Twelve fixed names and the five of C's line make 17. A refill for Crate, the class just
  // picked, would leave 14.
  EXPECT_EQ(itemsOf(*props).size(), kFixed.size() + 5) << "no refill from the class picker";
}

// A target or property that cannot be found is reported and left unselected, and the commit keeps
// the saved values, so a block whose entity is merely absent does not lose its link to it.
TEST_F(ExtractorPanels, SavedValuesItCannotShowAreTracedAndKept) {
  struct Case {
    const char* what;
    std::int32_t targetId;
    const char* prop;
    bool noLevel;
    const char* traced;
    const char* shownProp;
    bool other;
  };
  // Without a level the target's class is unknown, so "weight" is in no list and nothing is
  // selected, while the fixed "x" still shows for the missing entity 999. A negative target counts
  // as the own entity: no message is expected and the pickers stay off.
  const Case cases[] = {
      {"a property no class has", 0, "nope", false, "prop \"nope\" is none of the listed properties", "none", false},
      {"an entity not in the level", 999, "x", false, "Error - object not found:999", "x", true},
      {"no current level", 501, "weight", true, "Error - object not found:501", "none", true},
      {"a negative target", -4, "y", false, "", "y", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.noLevel) {
      platform::system::TraceCapture quiet;
      // The level is not put back, so the case after this one runs without it too. A new case that
      // needs the placed entities belongs before it.
      world->set_level(nullptr);
    }
    auto x = extractor(c.targetId, c.prop);
    // Taken after the block is made, so the comparison covers what opening and committing do, not
    // the adding of the block.
    const std::string before = graphText();
    trace.clear();
    open(x);
    if (*c.traced) {
      EXPECT_TRUE(trace.contains(c.traced));
    }
    EXPECT_EQ(chosenOf(*row<ComboBox>("propPicker")), c.shownProp);
    EXPECT_EQ(row<RadioButton>("selectObject")->get_selected(), c.other);
    EXPECT_EQ(row<ComboBox>("entityClassPicker")->get_enabled(), c.other);
    ok();
    EXPECT_EQ(graphText(), before) << "nothing written";
    EXPECT_EQ(x->get_prop(), c.prop);
  }
}

}  // namespace extractor_panels_test
