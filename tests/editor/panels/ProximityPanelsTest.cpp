// The three proximity panels on real blocks in the real pop-up over a level with a selected entity: the rows
// each member has, the indicator around the entity while open, what goes in at once (shape, mode, once,
// containment, delay) and what at commit (class, entity, distance), and records the rows cannot show.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "editor/panels/LevelPanelFixture.hpp"
#include "editor/panels/ProximityProperties.hpp"
#include "logic/components/Prox2.hpp"
#include "logic/triggers/Proximity.hpp"
#include "logic/triggers/ProximityNape.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/List.hpp"

namespace proximity_panels_test {

using com::corvix::components::CheckBox;
using com::corvix::components::ComboBox;
using com::corvix::components::Component;
using com::corvix::components::NumericStepper;
using com::corvix::components::RadioButton;
using logic::components::Prox2;
using logic::triggers::Proximity;
using logic::triggers::ProximityNape;
using platform::Dynamic;
using ui::nodeproperties::ProximityPanel;

// Opens proximity panels over a level holding two crates and a coin, and checks the block, the
// shared Grid indicator state and the undo records against each other. Grid's size and shape are
// static, so they outlast a single panel: a commit or a deletion has to bring the size back to 0,
// and the next panel has to set its own shape. Expected values are read before and after ok() to
// separate immediate edits from those held until the commit.
constexpr const char* kNape = "logic.triggers.ProximityNape";
constexpr const char* kOld = "logic.triggers.Proximity";
constexpr const char* kProx2 = "logic.components.Prox2";

// Reads the entries from the list when the box has one and from the pending items otherwise, so it
// works in either state. Order is kept, which lets callers use a position in the result as the
// index passed to choose().
std::vector<std::string> itemsOf(const ComboBox& box) {
  std::vector<std::string> out;
  if (const auto& list = box.get_list()) {
    for (const Dynamic& item : *list->get_items()) out.push_back(item.toText());
  } else {
    for (const Dynamic& item : box.get_pendingItems()) out.push_back(item.toText());
  }
  return out;
}

class ProximityPanels : public level_panel_fixture::LevelPanelTest {
 protected:
  // The base set-up runs first because the lines after it use the level and the grid. Two crates
  // and one coin let a test change the entity within a class, 41 to 43, or move to another class,
  // 42.
  void SetUp() override {
    LevelPanelTest::SetUp();
    crate = libraryClass(3106, "Crate");
    coin = libraryClass(3107, "Coin");
    place(crate, 41, "crate one");
    place(coin, 42, "gold", 5, 3);
    selected = place(crate, 43, "crate two", 8, 3);
    // The indicator is drawn around the selected entity, so without a selection the tests of its
    // size and visibility would have nothing to measure.
    grid->selectedList = {selected};
  }
  // Null when the open panel is of another kind or none is open.
  std::shared_ptr<ProximityPanel> proximityPanel() const { return std::dynamic_pointer_cast<ProximityPanel>(panel()); }
  const std::shared_ptr<platform::display::Sprite>& indicator() const { return grid->proximityDisplay; }
  // Half the side of what the indicator draws (its radius for a circle).
  double drawnHalf() const { return indicator()->getRect(indicator().get()).width / 2; }

  std::shared_ptr<core::EntityClass> crate, coin;
  std::shared_ptr<core::Entity> selected;
};

TEST_F(ProximityPanels, EachMemberHasItsRowsHelpHeightAndFade) {
  struct Case {
    const char* path;
    const char* record;
    const char* help;
    bool fade;
    std::vector<std::string> rows;
  };
  // The row lists differ by member: the older trigger has neither a shape nor a containment row,
  // and the component has neither once nor delay. Keys left out of a record show the defaults,
  // such as "Any Object" for the entity, 0 for the delay and firstObject for the component's mode.
  const std::vector<Case> cases = {
      {kNape, R"({"targetClassId":3106,"targetEntityId":41,"threshold":40,"shape":1,"nearestOnly":true,"firstObject":false,"once":false,"contains":true,"delay":7})",
       "triggers-proximity", true,
       {"row: kind:custom field:entityClassPicker value:Crate", "row: kind:custom field:entityPicker value:crate one",
        "row: kind:custom field:threshold value:40", "row: kind:choice field:shape value:Box",
        "row: kind:radio field:firstObject value:false", "row: kind:radio field:closestObject value:true",
        "row: kind:radio field:allObjects value:false", "row: kind:check field:once value:false",
        "row: kind:check field:containsObj value:true", "row: kind:stepper field:delay value:7"}},
      {kOld, R"({"targetClassId":3107,"threshold":64,"allObjects":true,"firstObject":false,"once":true})", "triggers-proximity", false,
       {"row: kind:custom field:entityClassPicker value:Coin", "row: kind:custom field:entityPicker value:Any Object",
        "row: kind:custom field:threshold value:64", "row: kind:radio field:firstObject value:false",
        "row: kind:radio field:closestObject value:false", "row: kind:radio field:allObjects value:true",
        "row: kind:check field:once value:true", "row: kind:stepper field:delay value:0"}},
      {kProx2, R"({"threshold":32,"shape":0})", "Proximity", true,
       {"row: kind:custom field:entityClassPicker value:none", "row: kind:custom field:entityPicker value:Any Object",
        "row: kind:custom field:threshold value:32", "row: kind:choice field:shape value:Circle",
        "row: kind:radio field:firstObject value:true", "row: kind:radio field:closestObject value:false",
        "row: kind:radio field:allObjects value:false", "row: kind:check field:containsObj value:false"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto b = block(c.path, json(c.record));
    open(b);
    const auto p = expectPanel(c.rows, c.help);
    // The lines below read through p, so a missing panel has to end the test here.
    ASSERT_TRUE(p);
    EXPECT_EQ(p->h, 250);
    EXPECT_EQ(p->fadeBG, c.fade);
    // The indicator shows the block's distance around the selected entity at once.
    EXPECT_TRUE(indicator()->get_visible());
    // Size and drawing are checked separately: a threshold of 40 must be stored as 40 and also
    // drawn 80 wide, which drawnHalf() halves.
    EXPECT_EQ(Grid::get_proximitySize(), proximityPanel()->threshold->get_value());
    EXPECT_NEAR(drawnHalf(), proximityPanel()->threshold->get_value(), 1e-6);
    ok();
    EXPECT_FALSE(indicator()->get_visible()) << "the commit takes the indicator down";
    EXPECT_TRUE(records().empty()) << "opened and closed, the block is as it was";
  }
}

TEST_F(ProximityPanels, TheIndicatorTakesTheShapeTheOlderTriggerTheCircle) {
  auto nape = block(kNape, json(R"({"shape":1,"threshold":20})"));
  open(nape);
  EXPECT_EQ(Grid::get_proximityShape(), 1);
  // The block and the static shape are both expected to change here, before any commit.
  choose(row<ComboBox>("shape"), 0);
  EXPECT_EQ(std::dynamic_pointer_cast<ProximityNape>(nape)->shape, 0) << "at once";
  EXPECT_EQ(Grid::get_proximityShape(), 0);
  choose(row<ComboBox>("shape"), 1);
  // Ending on the box matters: the static shape is 1 when this panel closes, so the 0 expected for
  // the next panel cannot be a leftover from the circle chosen earlier.
  EXPECT_EQ(Grid::get_proximityShape(), 1);
  ok();
  // The box last shown does not outlive its panel on the older trigger, which searches a circle.
  open(block(kOld, json(R"({"threshold":20})"), 200));
  EXPECT_EQ(Grid::get_proximityShape(), 0);
  EXPECT_TRUE(indicator()->get_visible());
}

TEST_F(ProximityPanels, TheDistanceMovesTheIndicatorAndReachesTheBlockAtCommit) {
  auto b = std::dynamic_pointer_cast<ProximityNape>(block(kNape, json(R"({"threshold":32})")));
  open(b);
  const auto stepper = row<NumericStepper>("threshold");
  typeNumber(stepper, "300");  // no maximum
  EXPECT_EQ(Grid::get_proximitySize(), 300);
  EXPECT_NEAR(drawnHalf(), 300, 1e-6);
  EXPECT_EQ(b->threshold, 32) << "the distance waits for the commit";
  // A typed 3 is dropped, not raised to 4: the stepper stays at 300, which the decrement then
  // takes to 299.
  typeNumber(stepper, "3");
  EXPECT_EQ(stepper->get_value(), 300) << "below 4 is refused";
  stepper->decrement();
  EXPECT_EQ(Grid::get_proximitySize(), 299);
  // Taken in the middle of the edit, yet it still describes the block with 32, because the
  // distance has not been written. It is therefore a valid starting point for the undo check.
  const std::string before = graphText();
  ok();
  EXPECT_EQ(b->threshold, 299);
  // The commit stores 299 in the block and clears the shared size, so the two are expected to part
  // here.
  EXPECT_EQ(Grid::get_proximitySize(), 0);
  EXPECT_FALSE(indicator()->get_visible());
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());
}

TEST_F(ProximityPanels, AStoredDistanceTheStepperCannotHoldOpensAtTheLeastAndTheCommitStoresIt) {
  struct Case {
    const char* path;
    Dynamic stored;
    double opens;
  };
  // The values cover a number just under the minimum, a negative one, zero, one that compares with
  // nothing, and text. All five end at 4.
  for (const auto& c : {Case{kNape, Dynamic(2), 4}, Case{kOld, Dynamic(-50), 4}, Case{kProx2, Dynamic(0), 4},
                        Case{kNape, Dynamic(std::numeric_limits<double>::quiet_NaN()), 4}, Case{kProx2, Dynamic("x"), 4}}) {
    SCOPED_TRACE(std::string(c.path) + " " + platform::dynamic::Json::stringify(c.stored));
    // Without this, the message traced for an earlier case would satisfy the check for a later
    // one.
    trace.clear();
    // Built as a record directly and not from JSON text, since JSON has no way to write NaN.
    auto b = block(c.path, Dynamic::record({{"threshold", c.stored}}));
    open(b);
    EXPECT_EQ(row<NumericStepper>("threshold")->get_value(), c.opens);
    EXPECT_EQ(Grid::get_proximitySize(), 4);
    EXPECT_TRUE(trace.contains("is below 4; it opens at 4"));
    ok();
    const auto saved = b->data();
    // Nothing was edited, yet the stored value changes: a distance the stepper cannot show is
    // replaced by the 4 it opened at, unlike a valid one, which closing leaves as it was.
    EXPECT_EQ(saved.field("threshold").toNumber(), 4);
  }
}

TEST_F(ProximityPanels, OnlyTriggerOnceDisablesTheDelayAtOnce) {
  auto b = std::dynamic_pointer_cast<Proximity>(block(kOld, json(R"({"once":false,"delay":5})")));
  open(b);
  // Taken after opening but before the first click, so it holds once false and delay 5.
  const std::string before = graphText();
  const auto p = proximityPanel();
  const auto once = row<CheckBox>("once");
  EXPECT_TRUE(p->delay->get_enabled());
  EXPECT_TRUE(p->delayLabel->get_enabled());
  EXPECT_EQ(p->delayLabel->get_text(), "Repeat Delay:");
  click(once);
  EXPECT_TRUE(b->once) << "at once";
  EXPECT_FALSE(p->delay->get_enabled());
  EXPECT_FALSE(p->delayLabel->get_enabled());
  // The second click puts once back to false, so the only lasting difference is the delay going
  // from 5 to 6. That is enough for the single record expected below.
  click(once);
  EXPECT_FALSE(b->once);
  EXPECT_TRUE(p->delay->get_enabled());
  EXPECT_TRUE(p->delayLabel->get_enabled());
  p->delay->increment();
  EXPECT_EQ(b->delay, 6) << "the delay goes in at once";
  ok();
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());
}

TEST_F(ProximityPanels, ANegativeDelayOpensAtZeroAndStaysUntilARepeatControlChanges) {
  auto b = std::dynamic_pointer_cast<ProximityNape>(block(kNape, json(R"({"once":false,"delay":-3})")));
  open(b);
  EXPECT_EQ(row<NumericStepper>("delay")->get_value(), 0);
  // The mode is written at once too, but apart from the delay, so the stored -3 survives although
  // the stepper shows 0.
  click(row<RadioButton>("allObjects"));
  EXPECT_EQ(b->delay, -3) << "the mode is no repeat control";
  // The containment box is written together with the delay, so this click also replaces -3 with
  // the 0 on show, though the stepper was never touched.
  click(row<CheckBox>("containsObj"));
  EXPECT_TRUE(b->contains);
  EXPECT_EQ(b->delay, 0) << "the repeat controls go in together";
}

TEST_F(ProximityPanels, TheModeGoesInAtOnceAsOneOfThree) {
  auto b = std::dynamic_pointer_cast<Prox2>(block(kProx2));
  open(b);
  const std::string before = graphText();
  struct Case {
    const char* button;
    bool first, nearest, all;
  };
  // Three flags hold one choice, so setting one must clear the other two. "allObjects" is reached
  // once from closestObject and once from firstObject, and ending on it leaves the block different
  // from how it opened, which the undo check needs.
  for (const auto& c : {Case{"closestObject", false, true, false}, Case{"allObjects", false, false, true},
                        Case{"firstObject", true, false, false}, Case{"allObjects", false, false, true}}) {
    SCOPED_TRACE(c.button);
    click(row<RadioButton>(c.button));
    EXPECT_EQ(b->firstObject, c.first);
    EXPECT_EQ(b->nearestOnly, c.nearest);
    EXPECT_EQ(b->allObjects, c.all);
  }
  ok();
  expectUndoneByteForByte(before, graphText());
}

TEST_F(ProximityPanels, TheTargetReachesTheBlockAtCommitOnlyAndAsChosen) {
  struct Case {
    const char* path;
    const char* pickClass;  // null: left as opened
    const char* pickEntity;
    // The ids expected in the saved data after the commit; 0 as the entity stands for "Any
    // Object".
    std::int32_t classId, entityId;
  };
  const std::vector<Case> cases = {
      // A new class with the entity left on "Any Object": the class and entity 0.
      {kNape, "Coin", nullptr, 3107, 0},
      {kOld, "Coin", nullptr, 3107, 0},
      {kProx2, "Coin", nullptr, 3107, 0},
      {kNape, "Coin", "gold", 3107, 42},
      // The same class again keeps the entity.
      {kNape, "Crate", nullptr, 3106, 41},
      {kProx2, nullptr, "crate two", 3106, 43},
      {kOld, nullptr, "Any Object", 3106, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + (c.pickClass ? c.pickClass : "-") + " " + (c.pickEntity ? c.pickEntity : "-"));
    // All the cases start from crate 41, so a kept entity, a reset one and a newly picked one give
    // different ids.
    auto b = block(c.path, json(R"({"targetClassId":3106,"targetEntityId":41})"));
    open(b);
    const auto p = proximityPanel();
    // The class goes first because the entity list is read afterwards, as the class choice leaves
    // it: "gold" belongs to Coin and is looked up once Coin has been picked.
    if (c.pickClass) {
      const auto items = itemsOf(*p->entityClassPicker);
      choose(p->entityClassPicker, static_cast<std::int32_t>(std::find(items.begin(), items.end(), c.pickClass) - items.begin()));
    }
    if (c.pickEntity) {
      const auto items = itemsOf(*p->entityPicker);
      const auto at = std::find(items.begin(), items.end(), c.pickEntity);
      // A name that is not listed would give an index past the last entry, so the test stops
      // before choosing it.
      ASSERT_NE(at, items.end()) << c.pickEntity;
      choose(p->entityPicker, static_cast<std::int32_t>(at - items.begin()));
    }
    // The choices are already visible in the pickers, but the saved data must still hold 3106 and
    // 41.
    const auto before = b->data();
    EXPECT_EQ(before.field("targetClassId").toNumber(), 3106) << "nothing before the commit";
    EXPECT_EQ(before.field("targetEntityId").toNumber(), 41);
    ok();
    const auto saved = b->data();
    EXPECT_EQ(saved.field("targetClassId").toNumber(), c.classId);
    EXPECT_EQ(saved.field("targetEntityId").toNumber(), c.entityId);
  }
}

TEST_F(ProximityPanels, TheComponentPicksFromTheGameLayersPhysicalClassesOnly) {
  // The component leaves these three out, Sky and Score for their layer and Flower for its last
  // argument, while the trigger lists them beside Coin and Crate.
  libraryClass(3201, "Sky", "bg");
  libraryClass(3202, "Score", "ui");
  libraryClass(3203, "Flower", "", false);
  for (const auto& [path, want] :
       {std::pair<const char*, std::vector<std::string>>{kProx2, {"Coin", "Crate"}},
        std::pair<const char*, std::vector<std::string>>{kNape, {"Coin", "Crate", "Flower", "Score", "Sky"}}}) {
    SCOPED_TRACE(path);
    open(block(path));
    auto items = itemsOf(*proximityPanel()->entityClassPicker);
    // Sorted because the test is about which classes are listed, not their order. "none", shown
    // when no class is set, is not among the entries.
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, want);
    ok();
  }
}

TEST_F(ProximityPanels, DeletingTheBlockTakesTheIndicatorDown) {
  auto b = block(kProx2, json(R"({"threshold":50})"));
  auto host = open(b);
  choose(row<ComboBox>("shape"), 1);
  ASSERT_TRUE(indicator()->get_visible());
  // This path closes the panel without ok(), so taking the indicator down and clearing the size
  // cannot depend on the commit.
  click(host->deleteBtn);
  EXPECT_FALSE(indicator()->get_visible());
  EXPECT_EQ(Grid::get_proximitySize(), 0);
}

TEST_F(ProximityPanels, WithoutALevelOrAGridThePanelOpensAndWritesNothingUnasked) {
  auto b = block(kNape, json(R"({"targetClassId":3106,"targetEntityId":41,"threshold":40})"));
  // The block is made and its ids set before the level goes away. The grid has to be cleared in
  // both places, the fixture's own pointer and the shared instance, or the panel could still reach
  // one.
  world->set_level(nullptr);
  grid = nullptr;
  Grid::instance() = nullptr;
  const std::string before = text(b);
  open(b);
  EXPECT_TRUE(trace.contains("no grid to render prox on"));
  // The distance comes from the block, so it is shown even with nothing to draw it on.
  EXPECT_EQ(row<NumericStepper>("threshold")->get_value(), 40);
  ok();
  EXPECT_EQ(text(b), before);
  EXPECT_TRUE(records().empty());
}

}  // namespace proximity_panels_test
