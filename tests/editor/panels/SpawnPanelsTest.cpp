// The panels of the Spawn, Emitter and Attacher blocks on real blocks in the real pop-up, over a library with
// classes on every layer: which classes each lists, what waits for OK and what the Emitter's two update boxes
// write at once, stored values the steppers cannot take, and classes the lists do not hold.
#include <algorithm>
#include <string>
#include <vector>

#include "core/EntityClass.hpp"
#include "editor/panels/PanelFixture.hpp"
#include "editor/panels/SpawnProperties.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "logic/components/Attachment.hpp"
#include "logic/components/Emitter.hpp"
#include "logic/components/Spawn.hpp"
#include "logic/components/Spawn2.hpp"
#include "widgets/components/Label.hpp"

namespace spawn_panels_test {

using com::corvix::components::CheckBox;
using com::corvix::components::ComboBox;
using com::corvix::components::NumericStepper;
using logic::components::Emitter;
using logic::components::SpawnBlock;
using platform::Dynamic;
using Names = std::vector<std::string>;

// The ids are non-zero because 0 is what a block holds while no class is chosen. The tests use 999
// as an id that no class here has.
constexpr std::int32_t kRock = 5201, kBird = 5202, kAnt = 5203, kHeart = 5204, kCloud = 5205;

// Reads the labels in the order the box shows them, from its list if that has items and from the
// pending items otherwise, so it works on a box whose list is not built yet. A record item gives
// its "label" field, a plain item its own text.
Names labelsOf(const ComboBox& box) {
  Names out;
  const auto& items = box.get_list() && box.get_list()->get_items() ? *box.get_list()->get_items() : box.get_pendingItems();
  for (const Dynamic& item : items) out.push_back(item.field("label").isNull() ? item.toText() : item.field("label").toText());
  return out;
}

// Fixture for the four spawning blocks: a small library with three classes of the game layer, one
// of the UI layer and one of the background layer, plus helpers to make a block and to choose a
// class by its name.
class SpawnPanels : public panel_fixture::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    platform::system::TraceCapture quiet;
    // Inserted out of order and with one lower-case name, so that the lists have to sort without
    // regard to case: "Ant", "bird", "Rock". A plain byte order would put "bird" last.
    libraryClass(kRock, "Rock");
    libraryClass(kBird, "bird");
    libraryClass(kAnt, "Ant");
    libraryClass(kHeart, "Heart", true);
    libraryClass(kCloud, "Cloud", false, true);
  }
  // The layer flags file a class in its map.
  void libraryClass(std::int32_t id, const std::string& name, bool ui = false, bool bg = false) {
    // Name and flags are set before the insert, because the library files the class by the flags
    // it has at that moment.
    auto c = core::EntityClass::create(id);
    c->set_name(name);
    c->uiGlobalLayer = ui;
    c->bgGlobalLayer = bg;
    game::World::get_instance()->library->insert(c);
  }
  // Makes the block and casts it to the class the test needs; a path that does not match the type
  // gives null.
  template <class B>
  std::shared_ptr<B> made(const std::string& path, Dynamic record = Dynamic()) {
    return std::dynamic_pointer_cast<B>(block(path, record));
  }
  // Turns the name into its position in the open panel's list and chooses that, "bird" being 1 in
  // the game layer's list. The ASSERT ends only this helper: after a missing name the calling test
  // goes on with nothing chosen.
  void pick(const std::string& name) {
    const auto box = row<ComboBox>("picker");
    const Names labels = labelsOf(*box);
    const auto at = std::find(labels.begin(), labels.end(), name);
    ASSERT_NE(at, labels.end()) << name;
    choose(box, static_cast<std::int32_t>(at - labels.begin()));
  }
};

// Shared by the panels that offer the game layer alone. Heart and Cloud are left out because of
// their layer flags.
const Names kGameLayer = {"Ant", "bird", "Rock"};

TEST_F(SpawnPanels, EachBlockOpensItsRowsAndClosingUnchangedWritesNothing) {
  struct Case {
    const char* path;
    const char* help;
    std::int32_t h;  // 0: the base's own
    std::vector<std::string> rows;
    Names listed;
  };
  // Only Spawn2 lists every layer, and it does so layer by layer: game, then UI, then background.
  // One alphabetical run would put Heart before Rock.
  const Case cases[] = {
      {"logic.components.Spawn", "attacher", 120,
       {"row: kind:custom field:picker value:Rock", "row: kind:stepper field:xStepper value:3",
        "row: kind:stepper field:yStepper value:-4"},
       kGameLayer},
      {"logic.components.Spawn2", "Spawn", 120,
       {"row: kind:custom field:picker value:Rock", "row: kind:stepper field:xStepper value:3",
        "row: kind:stepper field:yStepper value:-4"},
       {"Ant", "bird", "Rock", "Heart", "Cloud"}},
      {"logic.components.Emitter", "Emit", 220,
       {"row: kind:custom field:picker value:Rock", "row: kind:check field:rotate value:true",
        "row: kind:check field:noExpire value:false", "row: kind:stepper field:maxAge value:30",
        "row: kind:stepper field:force value:-2.5", "row: kind:stepper field:angle value:90",
        "row: kind:check field:independent value:true"},
       kGameLayer},
      {"logic.components.Attachment", "Attacher", 0,
       {"row: kind:custom field:picker value:Rock", "row: kind:check field:rotate value:true"}, kGameLayer},
  };
  // One record serves all the blocks, and the expected rows show which of its fields each panel
  // reads. The values differ from the defaults, such as maxAge 30 against 10, so a row that
  // ignored the record would be noticed.
  const Dynamic record = Dynamic::record({{"entityClassId", kRock}, {"spawnX", 3}, {"spawnY", -4}, {"rotate", true},
                                          {"maxAge", 30}, {"force", -2.5}, {"angle", 90}, {"independent", true}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto b = block(c.path, record);
    open(b);
    const auto p = expectPanel(c.rows, c.help);
    ASSERT_TRUE(p);
    if (c.h) {
      EXPECT_EQ(p->h, c.h);
    }
    EXPECT_EQ(labelsOf(*row<ComboBox>("picker")), c.listed);
    ok();
    // The records add up over the loop, so this also covers the blocks before this one.
    EXPECT_TRUE(records().empty()) << "opened and closed: nothing written";
  }
}

TEST_F(SpawnPanels, ANewEmitterOpensOnItsDefaults) {
  // No record is given, so the rows show the block's own starting values: maxAge 10, force 2,
  // angle 0.
  open(made<Emitter>("logic.components.Emitter"));
  ASSERT_TRUE(expectPanel({"row: kind:custom field:picker value:none", "row: kind:check field:rotate value:false",
                           "row: kind:check field:noExpire value:false", "row: kind:stepper field:maxAge value:10",
                           "row: kind:stepper field:force value:2", "row: kind:stepper field:angle value:0",
                           "row: kind:check field:independent value:false"},
                          "Emit"));
  EXPECT_EQ(row<ComboBox>("picker")->get_labelButton()->get_label(), "Object to Emit");
  // A maxAge of 10 is an ordinary age, so noExpire is off and the stepper and its label are open
  // for input.
  EXPECT_TRUE(row<NumericStepper>("maxAge")->get_enabled());
  EXPECT_TRUE(row<com::corvix::components::Label>("maxAgeLabel")->get_enabled());
  EXPECT_EQ(row<com::corvix::components::Label>("maxAgeLabel")->get_text(), "Expire After:");
}

TEST_F(SpawnPanels, TheEmittersUpdateBoxesWriteEverythingButTheClassAtOnce) {
  // 999999 is the maxAge that stands for never expiring. It opens as a ticked box with a disabled
  // stepper and is not shown as a number.
  auto e = made<Emitter>("logic.components.Emitter", Dynamic::record({{"maxAge", 999999}, {"force", 2}}));
  const std::string before = graphText();
  open(e);
  EXPECT_TRUE(row<CheckBox>("noExpire")->get_selected());
  EXPECT_EQ(row<NumericStepper>("maxAge")->get_value(), 0) << "never expiring: the stepper keeps its start";
  EXPECT_FALSE(row<NumericStepper>("maxAge")->get_enabled());
  // These edits are made before either update box is clicked, so that the first click has
  // something pending to write. The fraction of 7.25 survives in force, while angle drops it and
  // becomes 45.
  typeNumber(row<NumericStepper>("force"), "7.25");
  typeNumber(row<NumericStepper>("angle"), "45.9");
  click(row<CheckBox>("rotate"));
  pick("bird");
  EXPECT_EQ(e->force, 2) << "steppers and boxes wait";
  EXPECT_FALSE(e->rotate);

  // Unticking writes maxAge from the stepper, still 0 here, and takes the waiting force, angle and
  // rotate along. The picked class is left out, so entityClassId stays 0 until OK.
  click(row<CheckBox>("noExpire"));
  EXPECT_EQ(e->maxAge, 0) << "unticked: the stepper's value";
  EXPECT_TRUE(row<NumericStepper>("maxAge")->get_enabled());
  EXPECT_EQ(e->force, 7.25);
  EXPECT_EQ(e->angle, 45);
  EXPECT_TRUE(e->rotate);
  EXPECT_EQ(e->entityClassId, 0) << "the class waits for OK";

  // Ticking stores 999999 but leaves the 25 in the disabled stepper, and so the later untick can
  // bring it back.
  typeNumber(row<NumericStepper>("maxAge"), "25");
  click(row<CheckBox>("noExpire"));
  EXPECT_EQ(e->maxAge, 999999);
  EXPECT_FALSE(row<com::corvix::components::Label>("maxAgeLabel")->get_enabled());
  // The second box that writes at once. It is clicked while noExpire is ticked, and the 25 must
  // outlast that write too.
  click(row<CheckBox>("independent"));
  EXPECT_TRUE(e->independent);
  click(row<CheckBox>("noExpire"));
  EXPECT_EQ(e->maxAge, 25);
  ok();
  EXPECT_EQ(e->entityClassId, kBird);
  EXPECT_EQ(e->get_status(), std::optional<std::string>("bird"));
  // However many writes went to the block while the pop-up was open, they make one undo step that
  // leads back to the state before it.
  EXPECT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());
}

TEST_F(SpawnPanels, EmitterValuesItsSteppersCannotTakeOpenOnWhatOkStores) {
  struct Case {
    const char* field;
    double stored;
    double shown;
  };
  // Force and angle go to the nearest bound: 250 becomes 100 and -30 becomes 0. An age is not
  // brought to an upper bound: 20000 opens as 0, the same as -1.
  const Case cases[] = {
      {"force", 250, 100}, {"force", -1000, -100}, {"angle", 400, 360}, {"angle", -30, 0}, {"maxAge", 20000, 0}, {"maxAge", -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.stored));
    auto e = made<Emitter>("logic.components.Emitter", Dynamic::record({{c.field, c.stored}}));
    trace.clear();
    open(e);
    EXPECT_EQ(row<NumericStepper>(c.field)->get_value(), c.shown);
    EXPECT_TRUE(trace.contains(std::string(c.field) + " "));
    ok();
    // OK with nothing touched stores the value shown, so a stored force of 250 becomes 100. The
    // trace line on opening tells of the change.
    EXPECT_EQ(e->data().field(c.field).toNumber(), c.shown);
  }
}

TEST_F(SpawnPanels, SpawnPointsAreStoredAsWholeNumbersAtOk) {
  for (const char* path : {"logic.components.Spawn", "logic.components.Spawn2"}) {
    SCOPED_TRACE(path);
    auto s = made<SpawnBlock>(path);
    const std::string before = graphText();
    open(s);
    // The fraction is cut towards zero: -12.7 becomes -12, where rounding down would give -13, and
    // 8.9 becomes 8, where rounding to the nearest would give 9.
    typeNumber(row<NumericStepper>("xStepper"), "-12.7");
    typeNumber(row<NumericStepper>("yStepper"), "8.9");
    pick("Rock");
    EXPECT_EQ(s->spawnX, 0) << "nothing before OK";
    EXPECT_EQ(s->get_entityClassId(), 0);
    ok();
    EXPECT_EQ(s->spawnX, -12);
    EXPECT_EQ(s->spawnY, 8);
    EXPECT_EQ(s->get_entityClassId(), kRock);
    EXPECT_EQ(s->get_status(), std::optional<std::string>("Rock"));
    expectUndoneByteForByte(before, graphText());
  }
}

TEST_F(SpawnPanels, TheCurrentSpawnBlockTakesAClassOfAnyLayer) {
  auto s = made<SpawnBlock>("logic.components.Spawn2");
  open(s);
  // Cloud is of the background layer, so this pick would fail on a list holding the game layer
  // alone.
  pick("Cloud");
  ok();
  EXPECT_EQ(s->get_entityClassId(), kCloud);
}

TEST_F(SpawnPanels, TheAttacherTakesItsClassAndOrientationAtOk) {
  auto a = made<logic::components::Attachment>("logic.components.Attachment");
  const std::string before = graphText();
  open(a);
  click(row<CheckBox>("rotate"));
  pick("Ant");
  // Neither the orientation nor the class has an update box here, so the tick stays in the panel
  // until OK, unlike in the Emitter after one of its boxes is clicked.
  EXPECT_FALSE(a->rotate);
  ok();
  EXPECT_TRUE(a->rotate);
  EXPECT_EQ(a->get_entityClassId(), kAnt);
  expectUndoneByteForByte(before, graphText());
}

TEST_F(SpawnPanels, AClassTheListDoesNotHoldIsTracedAndKept) {
  struct Case {
    const char* path;
    std::int32_t id;
    bool emptyLibrary;
    const char* label;
  };
  // Two ways to be off the list: an id the library lacks, such as 999, and a class it has on
  // another layer, such as Heart for the Emitter. In each case the picker shows its prompt.
  const Case cases[] = {
      {"logic.components.Spawn", 999, false, "Type to Spawn"},
      {"logic.components.Emitter", kHeart, false, "Object to Emit"},  // not of the game layer
      {"logic.components.Attachment", kCloud, false, "Type to Attach"},
      {"logic.components.Spawn2", 999, false, "Select Type"},
      {"logic.components.Emitter", kRock, true, "Object to Emit"},  // last: the library's classes are cleaned up
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.id));
    auto b = block(c.path, Dynamic::record({{"entityClassId", c.id}}));
    if (c.emptyLibrary) {
      platform::system::TraceCapture quiet;
      // The block is made first and the library emptied afterwards, so the block holds an id that
      // was valid when it was set.
      game::World::get_instance()->library->removeAll();
    }
    const std::string before = graphText();
    trace.clear();
    open(b);
    const auto picker = row<ComboBox>("picker");
    EXPECT_EQ(picker->get_labelButton()->get_label(), c.label);
    // Spawn2 offers every layer, so a message about the game layer's classes does not apply to it.
    if (std::string(c.path) != "logic.components.Spawn2") {
      EXPECT_TRUE(trace.contains("entityClassId " + std::to_string(c.id) + " is none of the game layer's classes"));
    }
    ok();
    // An empty selection at OK must not be stored as 0, which would lose the id the block was
    // loaded with.
    EXPECT_EQ(b->data().field("entityClassId").toNumber(), c.id);
    EXPECT_EQ(graphText(), before);
  }
}

}  // namespace spawn_panels_test
