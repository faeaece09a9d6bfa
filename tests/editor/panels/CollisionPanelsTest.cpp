// The Collision panel on the sample game's first level, Meadow: the game layer's physical classes to choose
// from, the entities of the chosen class, the four sides from the filter's bits and the repeat delay, all
// written at the commit and undone byte for byte.
#include <algorithm>
#include <string>
#include <vector>

#include "editor/panels/CollisionProperties.hpp"
#include "editor/panels/PanelFixture.hpp"
#include "game/SampleGameSupport.hpp"
#include "logic/triggers/Collision.hpp"
#include "widgets/components/List.hpp"
#include "widgets/components/VBox.hpp"

namespace collision_panels_test {

using com::corvix::components::CheckBox;
using com::corvix::components::ComboBox;
using com::corvix::components::NumericStepper;
using logic::triggers::Collision;
using platform::Dynamic;
using Names = std::vector<std::string>;

// Checks the Collision panel against classes and entities of a running game. Two fixtures are
// joined: the shell launches the game, and a second fixture held as a member supplies the blocks,
// the pop-up and the undo checks. Rows are found by field and choices made by name, because the
// lists come from the game's content. Choices stay in the panel until ok(), so the tests read the
// block on both sides of that call.
constexpr std::int32_t kCrate = 3106, kDoor = 3112, kExit = 3113;

// The panel fixture's blocks and pop-up, on a class of its own, over the running sample game.
struct Bench : panel_fixture::PanelTest {
  // The test framework leaves TestBody() pure virtual; this empty body lets the fixture be created
  // as a plain member. The using lines below make its inherited members callable from outside.
  void TestBody() override {}
  using PanelTest::SetUp;
  using PanelTest::block;
  using PanelTest::choose;
  using PanelTest::click;
  using PanelTest::expectPanel;
  using PanelTest::expectUndoneByteForByte;
  using PanelTest::graphText;
  using PanelTest::ok;
  using PanelTest::open;
  using PanelTest::records;
  using PanelTest::row;
  using PanelTest::text;
  using PanelTest::trace;
  using PanelTest::typeNumber;
};

class CollisionPanels : public shelltest::SampleGameShell {
 protected:
  void SetUp() override {
    SampleGameShell::SetUp();
    ASSERT_TRUE(launchSampleGame());
    ASSERT_EQ(game::World::currentLevel()->get_name(), "Meadow");
    // The framework runs SetUp() just for the outer fixture, so the member's is called by hand,
    // and last, when the level is already running.
    bench.SetUp();
  }
  std::shared_ptr<Collision> collision(Dynamic record, double x = 0) {
    return std::dynamic_pointer_cast<Collision>(bench.block("logic.triggers.Collision", std::move(record), x));
  }
  static Names items(const ComboBox& box) {
    Names out;
    // A box with a list is read from that list, and one without from its pending items.
    if (const auto& list = box.get_list())
      for (const Dynamic& item : *list->get_items()) out.push_back(item.toText());
    else
      for (const Dynamic& item : box.get_pendingItems()) out.push_back(item.toText());
    return out;
  }
  static std::int32_t indexOf(const ComboBox& box, const std::string& name) {
    const Names all = items(box);
    // A name that is not found gives the number of items, one past the last index.
    return static_cast<std::int32_t>(std::find(all.begin(), all.end(), name) - all.begin());
  }
  void choose(const std::string& field, const std::string& name) {
    const auto box = bench.row<ComboBox>(field);
    bench.choose(box, indexOf(*box, name));
  }
  // Top, Bottom, Left, Right of the open panel.
  std::vector<std::shared_ptr<CheckBox>> sideBoxes() const {
    std::vector<std::shared_ptr<CheckBox>> boxes;
    const auto sides = std::dynamic_pointer_cast<platform::display::DisplayObjectContainer>(
        bench.row<com::corvix::components::Component>("sides"));
    // The sides stand in two lines of two boxes, read line by line, so Top and Bottom have indexes
    // 0 and 1, Left and Right 2 and 3. Without the row the result is empty.
    for (int line = 0; sides && line < 2; ++line)
      if (const auto hbox = std::dynamic_pointer_cast<platform::display::DisplayObjectContainer>(sides->getChildAt(line)))
        for (int i = 0; i < 2; ++i) boxes.push_back(std::dynamic_pointer_cast<CheckBox>(hbox->getChildAt(i)));
    return boxes;
  }
  Bench bench;
};

TEST_F(CollisionPanels, TheSidesOpenFromTheFiltersBitsAndAnUntouchedPanelWritesNothing) {
  struct Case {
    Dynamic filter;
    const char* sides;
  };
  // 5 is Top with Left and 10 is Bottom with Right; together they make 15, the four sides. 31 adds
  // a further bit of 16, which has no box and must survive an untouched visit.
  const Case cases[] = {{Dynamic(15), "Top Bottom Left Right"}, {Dynamic(5), "Top Left"}, {Dynamic(10), "Bottom Right"},
                        {Dynamic(0), "none"},                   {Dynamic(31), "Top Bottom Left Right"},
                        // Not a number: the block reads no side.
                        {Dynamic("x"), "none"}};
  double x = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter.toText());
    // The position grows by 120 a case, which keeps the blocks apart on the one graph they share.
    const auto b = collision(Dynamic::record({{"targetClassId", kDoor}, {"collisionFilter", c.filter}}), x += 120);
    ASSERT_TRUE(b);
    const std::string before = bench.text(b);
    bench.open(b);
    const auto p = bench.expectPanel({"row: kind:custom field:entityClassPicker value:Door",
                                      "row: kind:custom field:entityPicker value:Any Object",
                                      std::string("row: kind:custom field:sides value:") + c.sides,
                                      "row: kind:stepper field:delay value:0"},
                                     "Collision");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->h, 160);
    EXPECT_EQ(p->vBox->get_spacing(), 8);
    bench.ok();
    EXPECT_EQ(bench.text(b), before) << "the bits beyond the four stay too";
  }
  EXPECT_TRUE(bench.records().empty());
}

TEST_F(CollisionPanels, TheClassListHasTheGameLayersPhysicalClassesOnlyAndTheChoiceWaitsForTheCommit) {
  const auto b = collision(Dynamic::record({{"targetClassId", kDoor}, {"collisionFilter", 15}}));
  const std::string before = bench.graphText();
  bench.open(b);
  const Names classes = items(*bench.row<ComboBox>("entityClassPicker"));
  ASSERT_FALSE(classes.empty());
  EXPECT_EQ(classes.front(), "Any Type");
  // A count of exactly one also catches a class listed twice, for instance once for each of its
  // entities.
  for (const char* physical : {"Crate", "Door", "Exit", "Player"})
    EXPECT_EQ(std::count(classes.begin(), classes.end(), physical), 1) << physical;
  for (const char* ghost : {"Hill", "Cloud", "Heart", "Fountain"})
    EXPECT_EQ(std::count(classes.begin(), classes.end(), ghost), 0) << ghost << ": background, interface or not physical";

  // Starts after the panel has opened, so the filter message looked for below must come from the
  // choice or the commit.
  platform::system::TraceCapture said;
  choose("entityClassPicker", "Exit");
  EXPECT_EQ(b->get_targetClassId(), kDoor) << "not before the commit";
  EXPECT_TRUE(bench.row<ComboBox>("entityPicker")->get_enabled());
  bench.ok();
  EXPECT_EQ(b->get_targetClassId(), kExit);
  EXPECT_EQ(b->get_targetEntityId(), 0) << "nothing chosen in the refilled list: the block keeps its entity";
  EXPECT_TRUE(said.contains("collision filter settings: 15"));
  ASSERT_EQ(bench.records().size(), 1u);
  // The graph with Exit chosen ends this round and is the starting point the next one is undone
  // to.
  const std::string exit = bench.graphText();
  bench.expectUndoneByteForByte(before, exit);

  bench.open(b);
  choose("entityClassPicker", "Any Type");
  bench.ok();
  // "Any Type" is stored as class id 0.
  EXPECT_EQ(b->get_targetClassId(), 0);
  bench.expectUndoneByteForByte(exit, bench.graphText());
}

TEST_F(CollisionPanels, OneEntityOfTheClassOrAnyOfThem) {
  const auto b = collision(Dynamic::record({{"targetClassId", kCrate}, {"targetEntityId", 81401}}));
  bench.open(b);
  EXPECT_EQ(bench.row<ComboBox>("entityPicker")->get_selectedItem().toText(), "Crate 2");
  choose("entityPicker", "Crate 3");
  bench.ok();
  // The id of the third crate is not fixed here; it is enough that it differs from the second's
  // and is not 0, which stands for any object.
  EXPECT_NE(b->get_targetEntityId(), 81401);
  EXPECT_NE(b->get_targetEntityId(), 0);
  bench.open(b);
  choose("entityPicker", "Any Object");
  bench.ok();
  EXPECT_EQ(b->get_targetEntityId(), 0);
  EXPECT_EQ(b->get_targetClassId(), kCrate);
}

TEST_F(CollisionPanels, SidesAndTheDelayAreWrittenAtTheCommit) {
  const auto b = collision(Dynamic::record({{"targetClassId", kDoor}, {"collisionFilter", 31}, {"delay", 500}}));
  const std::string before = bench.graphText();
  bench.open(b);
  EXPECT_EQ(bench.row<NumericStepper>("delay")->get_value(), 0) << "beyond the stepper's 100";
  auto boxes = sideBoxes();
  // All four boxes open ticked, so one click each clears them. The filter ends at 0 and not 16:
  // once the sides are edited, the bit beyond them is not carried over.
  for (const auto& box : boxes) bench.click(box);
  bench.typeNumber(bench.row<NumericStepper>("delay"), "12.7");
  EXPECT_EQ(b->get_collisionFilter(), 31) << "not before the commit";
  EXPECT_EQ(b->delay, 500);
  bench.ok();
  EXPECT_EQ(b->get_collisionFilter(), 0);
  // The fraction is cut off, not rounded: 12.7 is stored as 12.
  EXPECT_EQ(b->delay, 12);
  bench.expectUndoneByteForByte(before, bench.graphText());

  bench.open(b);
  // The boxes are fetched again because the panel has been reopened since the first set was taken.
  // They start clear, so two clicks give exactly Top and Left.
  boxes = sideBoxes();
  bench.click(boxes.at(0));  // Top
  bench.click(boxes.at(2));  // Left
  bench.ok();
  EXPECT_EQ(b->get_collisionFilter(), Collision::TOP | Collision::LEFT);
}

}  // namespace collision_panels_test
