// The Object Value panel on real blocks in the real pop-up: the names of the block's class and its ancestors in
// the picker, the class's own tag applied first, a new name declared on the block's own class, links dropped by
// a name of another kind, and "Add New Name" left chosen touching no tag.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "editor/panels/NewNameWindow.hpp"
#include "editor/panels/ObjectValueProperties.hpp"
#include "editor/panels/PanelFixture.hpp"
#include "logic/properties/CustomProperty.hpp"
#include "widgets/CustomButton.hpp"

namespace object_value_panels_test {

using com::corvix::components::ComboBox;
using logic::properties::CustomProperty;
using platform::Dynamic;
using ui::nodeproperties::CustomPropertyProperties;

// Sets the block's class under a chain of two ancestors. The middle one has no graph, so the tests
// can see whether the search for names goes on past it.
class ObjectValuePanels : public panel_fixture::PanelTest {
 protected:
  // No tag gives a null record, which is not the same as a record with an empty tag; the first
  // test tries both.
  std::shared_ptr<CustomProperty> value(const std::optional<std::string>& tag, double x = 0) {
    return std::dynamic_pointer_cast<CustomProperty>(
        block("logic.properties.CustomProperty", tag ? Dynamic::record({{"tag", *tag}}) : Dynamic(), x));
  }
  std::shared_ptr<CustomPropertyProperties> valuePanel() const {
    return std::dynamic_pointer_cast<CustomPropertyProperties>(panel());
  }
  std::shared_ptr<ComboBox> picker() const { return row<ComboBox>("tagText"); }
  // Fetches the picker anew on each call, so it shows the list as it is after a name was added.
  // The entries are in the items or, while those are null, in the pending items.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    if (const auto items = picker()->get_items())
      for (const auto& item : *items) names.push_back(item.toText());
    else
      for (const auto& item : picker()->get_pendingItems()) names.push_back(item.toText());
    return names;
  }
  // The parent with its own names, and between the two a class that has no graph at all.
  void ancestors(const std::vector<std::string>& grandNames) {
    // Asks just the grandparent for its graph. The middle class must not be asked, since its
    // behaviorComponent has to stay null for the tests to mean anything.
    grand->behaviors()->customProps = grandNames;
    middle->parent = grand;
    cls->parent = middle;
  }

  logic::EntityClassPtr middle = core::EntityClass::create(4112);
  logic::EntityClassPtr grand = core::EntityClass::create(4113);
};

TEST_F(ObjectValuePanels, AClassWithoutNamesOffersOnlyAddNewNameAndClosingLeavesTheTagAsItWas) {
  for (const auto& tag : {std::optional<std::string>(), std::optional<std::string>("")}) {
    auto b = value(tag);
    const std::string before = text(b);
    open(b);
    ASSERT_TRUE(expectPanel({"row: kind:caption field:- value:Name:", "row: kind:custom field:tagText value:none"},
                            "ObjectValue"));
    EXPECT_EQ(entries(), std::vector<std::string>{"Add New Name"});
    EXPECT_EQ(picker()->get_labelButton()->get_label(), "Select Name");
    // With no names declared, "Add New Name" is the sole entry and so stands at position 0.
    // Choosing it opens the window for the name.
    choose(picker(), 0);
    ASSERT_TRUE(valuePanel()->newNameWindow);
    // Cancelling leaves "Add New Name" as the selected entry. The commit must see that this is no
    // tag, and leave the block's tag alone.
    click(valuePanel()->newNameWindow->cancelBtn);
    ok();
    EXPECT_TRUE(trace.contains("**** Commit Custom Prop ****"));
    EXPECT_TRUE(trace.contains("(new label)  Don't set tag to blank"));
    EXPECT_EQ(text(b), before);
    EXPECT_TRUE(records().empty());
  }
}

TEST_F(ObjectValuePanels, TheClassesNamesComeFirstThenTheAncestorsOnceEachAndAChoiceAppliesTheClassesOwnTag) {
  cls->behaviors()->customProps = {"hp:Number", "who:Text"};
  ancestors({"hp:Number", "hp:Text", "far:TextList"});
  // Made after the class's names are assigned, because the block adds its own tag to that list and
  // a later assignment would wipe it out.
  auto b = value("far:TextList");
  open(b);
  // The block's own tag joined its class's names when it was given.
  EXPECT_EQ(entries(), (std::vector<std::string>{"hp", "who", "far", "hp", "Add New Name"}))
      << "the grandparent's names reach past the class between that has no graph";
  EXPECT_EQ(picker()->get_selectedItem().toText(), "far");
  // Two entries read "hp" but differ in type. The choice is looked up by the shown name, and the
  // class's own names are searched first, so picking the grandparent's Text entry applies the
  // class's Number one.
  choose(picker(), 3);  // the grandparent's "hp", of Text
  EXPECT_EQ(b->get_tag(), std::optional<std::string>("hp:Number"));
  EXPECT_EQ(b->get_dataType(), CustomProperty::NUMBER);
  ok();
  EXPECT_EQ(b->get_tag(), std::optional<std::string>("hp:Number"));
}

TEST_F(ObjectValuePanels, ANewNameIsDeclaredOnTheBlocksOwnClassOnly) {
  ancestors({"base:Number"});
  auto b = value(std::nullopt);
  open(b);
  // "Add New Name" stands last. Here the list is "base" and that entry, so the position is 1.
  choose(picker(), static_cast<std::int32_t>(entries().size()) - 1);
  const auto window = valuePanel()->newNameWindow;
  ASSERT_TRUE(window);
  EXPECT_EQ(window->newName->get_text(), "Object Value 1");
  type(window->newName, "coins");
  click(window->okBtn);
  EXPECT_TRUE(trace.contains("Add new custom prop:coins:Number"));
  // The new name goes to the front, ahead of "base", because the class's own names come before
  // those of its ancestors.
  EXPECT_EQ(entries().front(), "coins");
  EXPECT_EQ(picker()->get_selectedItem().toText(), "coins");
  ok();
  EXPECT_EQ(b->get_tag(), std::optional<std::string>("coins:Number"));
  EXPECT_EQ(cls->behaviors()->customProps, std::vector<std::string>{"coins:Number"});
  EXPECT_EQ(grand->behaviors()->customProps, std::vector<std::string>{"base:Number"});
  // Looking for names through the middle class must not give it a graph as a side effect.
  EXPECT_EQ(middle->behaviorComponent, nullptr);

  std::vector<std::string> parentsNames;
  // Collects the names as seen from the grandparent. The search goes up the chain and not down, so
  // "coins" must not appear.
  CustomProperty::allTags(grand, parentsNames);
  EXPECT_EQ(parentsNames, std::vector<std::string>{"base:Number"}) << "the parent's blocks do not list it";
}

TEST_F(ObjectValuePanels, ANameOfAnotherKindDropsTheLinksAtOnceAndTheUndoBringsThemBackByteForByte) {
  cls->behaviors()->customProps = {"hp:Number", "hits:Number", "who:Text"};
  auto b = value("hp:Number");
  auto feed = block("logic.logic.Value", Dynamic(), 200), sink = block("logic.logic.Value", Dynamic(), 400);
  // One link into the block and one out of it, so a change of kind is tested on both sides.
  ASSERT_TRUE(logic::Link::connect(feed->outputs.at(0), b->inputs.at(0)));
  ASSERT_TRUE(logic::Link::connect(b->outputs.at(0), sink->inputs.at(0)));
  const std::string before = graphText();
  open(b);
  choose(picker(), 1);
  // From "hp" to "hits" the type stays Number, so both links still fit.
  EXPECT_EQ(linkCount(b), 2u) << "a name of the same kind keeps them";
  choose(picker(), 2);
  EXPECT_EQ(b->get_tag(), std::optional<std::string>("who:Text"));
  // The links are gone before the commit: the move from Number to Text drops them in the choice
  // itself.
  EXPECT_EQ(linkCount(b), 0u);
  ok();
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());
  cls->behaviors()->undo();
  // Equal text alone would not prove that the live block has its links again, so they are counted
  // on the block after one more undo.
  EXPECT_EQ(linkCount(b), 2u);
  EXPECT_EQ(b->get_tag(), std::optional<std::string>("hp:Number"));
}

TEST_F(ObjectValuePanels, SavedTagsThePickerCannotShowAreTracedAndKeptWhenClosedUnchanged) {
  struct Case {
    std::string tag;
    bool declared;  // the class still declares it
    const char* traced;
  };
  const Case cases[] = {
      {"ghost:Number", false, "Error! unable to find type for tag:null"},
      {std::string(5000, 'z') + ":Number", true, "more than the name picker shows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.traced);
    auto b = value(c.tag);
    // Making the block has just declared its tag on the class. Clearing the names afterwards is
    // what leaves the block with a tag that no class declares.
    if (!c.declared) cls->behaviors()->customProps.clear();
    const std::string before = text(b);
    // Cleared after the block is made but before the panel opens, so the expected message must
    // come from the opening or from the commit.
    trace.clear();
    open(b);
    // Nothing is selected, and the commit must take that as no choice made and keep the saved tag.
    EXPECT_TRUE(picker()->get_selectedItem().isNull());
    ok();
    EXPECT_TRUE(trace.contains(c.traced));
    EXPECT_EQ(text(b), before);
    EXPECT_TRUE(records().empty());
  }
}

}  // namespace object_value_panels_test
