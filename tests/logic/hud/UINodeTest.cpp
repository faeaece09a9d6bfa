// The HUD block base: the component's stored position (saved, truncated, shifted in legacy games), its mouse
// interactivity by reset flag, the editor drag and the clean-up.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/RunEditor.hpp"
#include "base/RunState.hpp"
#include "core/EntityClass.hpp"
#include "game/World.hpp"
#include "logic/hud/UINode.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "support/ScopedPort.hpp"

namespace {

using platform::Dynamic;
using platform::events::MouseEvent;

class Hud : public logic::hud::UINode {
 public:
  Hud(const logic::EntityClassPtr& cls, const Dynamic& record) : UINode(cls, record, logic::NodeSetup{.name = "Hud"}) {}
  // The sprite has to be in comp before the base method runs, because that method works on comp:
  // afterwards the sprite stands at the stored position and takes presses.
  void createComponent() override {
    comp = std::make_shared<platform::display::Sprite>();
    UINode::createComponent();
  }
  std::shared_ptr<platform::display::Sprite> sprite() const {
    return std::dynamic_pointer_cast<platform::display::Sprite>(comp);
  }
};

class UINodeTest : public ::testing::Test {
 protected:
  // The world is a shared instance, so the version a legacy test sets to 1 would carry over; it is
  // put back to 2 here. The cell size fixes the legacy shift at 10 × 32 = 320 across and 5 × 32 =
  // 160 down.
  void SetUp() override {
    world = game::World::get_instance();
    world->zembrixVersion = 2;
    RunState::setCellSize(32);
  }
  // No level is set up here to build the interface, so the component is created by hand straight
  // after the block.
  std::shared_ptr<Hud> hud(const Dynamic& record = Dynamic()) {
    auto node = logic::hud::UINode::create<Hud>(cls, record);
    node->createComponent();
    return node;
  }
  std::shared_ptr<game::World> world;
  std::shared_ptr<core::EntityClass> cls = core::EntityClass::create(3);
};

TEST_F(UINodeTest, SavedPositionsAreTruncatedTowardZero) {
  struct Case {
    Dynamic record;
    std::int32_t x, y;
  };
  // Truncation is not rounding down: -3.7 gives -3, where a floor would give -4. Text that holds a
  // number is converted first, so "7.5" gives 7. "left" is not a number and "1e999" overflows to
  // infinity; both read as 0, as does a missing field.
  const Case cases[] = {{Dynamic::record({{"comp_x", 12.9}, {"comp_y", -3.7}}), 12, -3},
                        {Dynamic::object(), 0, 0},
                        {Dynamic(), 0, 0},
                        {Dynamic::record({{"comp_x", "7.5"}}), 7, 0},
                        {Dynamic::record({{"comp_x", "left"}, {"comp_y", "1e999"}}), 0, 0}};  // traced
  for (const auto& c : cases) {
    auto node = hud(c.record);
    EXPECT_EQ(node->comp_x, c.x);
    EXPECT_EQ(node->comp_y, c.y);
    EXPECT_EQ(node->comp->get_x(), c.x);
    EXPECT_EQ(node->comp->get_y(), c.y);
    const auto saved = node->data();
    EXPECT_EQ(saved.field("comp_x").toNumber(), c.x);
    EXPECT_EQ(saved.field("comp_y").toNumber(), c.y);
  }
}

TEST_F(UINodeTest, LegacyGamesSaveThePositionShiftedByTenAndFiveCells) {
  world->zembrixVersion = 1;
  auto node = hud(Dynamic::record({{"comp_x", 400}, {"comp_y", 200}}));
  // The component stands at the stored position less the shift: 400 - 320 = 80 and 200 - 160 = 40.
  // Saving adds the shift again.
  EXPECT_EQ(node->comp->get_x(), 80);
  EXPECT_EQ(node->comp->get_y(), 40);
  EXPECT_EQ(node->data().field("comp_x").toNumber(), 400);  // unmoved: the same record again
  EXPECT_EQ(node->data().field("comp_y").toNumber(), 200);
  // While a component exists, data() reads its live position, so moving it is enough to change the
  // record: 90 + 320 = 410. The stored comp_x still holds 400, which is what data() falls back to
  // once the component is gone.
  node->comp->set_x(90);
  EXPECT_EQ(node->data().field("comp_x").toNumber(), 410);
  node->destroyComponent();
  EXPECT_EQ(node->data().field("comp_x").toNumber(), 400);  // no component: the stored position
}

TEST_F(UINodeTest, ComponentsTakePressesWhileEditingAndLetThemThroughInPlay) {
  auto node = hud();
  EXPECT_TRUE(node->sprite()->get_buttonMode());
  // Starting and ending with false checks the switch in both directions, from the interactive
  // state a new component has and back again after an editing reset.
  for (bool editing : {false, true, false}) {
    node->reset(editing);
    EXPECT_EQ(node->sprite()->get_buttonMode(), editing);
    EXPECT_EQ(node->sprite()->get_mouseEnabled(), editing);
    EXPECT_EQ(node->sprite()->get_mouseChildren(), editing);
  }
  node->destroyComponent();
  node->reset(true);  // no component: nothing to switch
}

TEST_F(UINodeTest, EditorDragStoresTheWholePixelPositionOnlyWhenItMoved) {
  auto node = hud(Dynamic::record({{"comp_x", 30}, {"comp_y", 40}}));
  // The handlers are called directly, without a stage to dispatch the events. A stopped
  // propagation is how a handler shows that it claimed the event.
  const auto press = [&] {
    MouseEvent down(MouseEvent::MOUSE_DOWN);
    node->onMouseDownComp(down);
    return down.isPropagationStopped();
  };
  const auto release = [&] {
    MouseEvent up(MouseEvent::MOUSE_UP);
    node->onMouseUpStage(up);
    return up.isPropagationStopped();
  };

  RunState::mode = RunState::PLAY_MODE;
  EXPECT_FALSE(press());  // in play a press is not the block's
  // startPos is filled while a drag is under way; empty after the press means no drag began, so a
  // later release would have nothing to compare with.
  EXPECT_FALSE(node->startPos);

  // The editor's grid hears the press and the release, so it neither places nor selects under a HUD element.
  struct GridDrags : IRunEditor {
    std::vector<bool> pressed;
    void hudDrag(bool p) override { pressed.push_back(p); }
  };
  {
    const auto grid = std::make_shared<GridDrags>();
    const testsupport::ScopedPort<EditHooks> editor(grid);
    RunState::mode = RunState::BUILD_MODE;
    EXPECT_TRUE(press());
    // The position equals the one at the press, so nothing is stored and the event travels on. The
    // grid is still told of the release, or it would go on believing a HUD element is held.
    EXPECT_FALSE(release());  // a click without movement saves nothing
    EXPECT_EQ(node->comp_x, 30);
    EXPECT_EQ(grid->pressed, (std::vector<bool>{true, false}));
  }

  EXPECT_TRUE(press());
  // Both coordinates are truncated toward zero, 55.6 to 55 and -2.5 to -2, and the component
  // itself is moved onto the whole pixel, so screen and record agree.
  node->comp->set_x(55.6);
  node->comp->set_y(-2.5);
  EXPECT_TRUE(release());  // moved: saved, and the release is the block's
  EXPECT_EQ(node->comp_x, 55);
  EXPECT_EQ(node->comp_y, -2);
  EXPECT_EQ(node->comp->get_x(), 55);
  EXPECT_FALSE(node->startPos);

  node->destroyComponent();
  platform::system::TraceCapture cap;
  // A release can arrive after the component is gone. It is traced and the stored position stays,
  // since there is nothing to read a new one from.
  release();
  EXPECT_TRUE(cap.contains("ERROR - UINode onMouseUpStage called with null component!"));
  EXPECT_EQ(node->comp_x, 55);
}

// A drag in a legacy game stores the position in the saved (shifted) space, so the rebuilt component comes
// back where it was dropped and the record holds what `data` writes for it.
TEST_F(UINodeTest, LegacyDragStoresThePositionTheNextBuildPutsBack) {
  world->zembrixVersion = 1;
  auto node = hud(Dynamic::record({{"comp_x", 400}, {"comp_y", 200}}));
  RunState::mode = RunState::BUILD_MODE;
  MouseEvent down(MouseEvent::MOUSE_DOWN);
  node->onMouseDownComp(down);
  // Stored with the shift added: 90 + 320 = 410 and 35 + 160 = 195. Storing the bare 90 would make
  // the next build subtract 320 from it and put the component far off to the left.
  node->comp->set_x(90.7);
  node->comp->set_y(35);
  MouseEvent up(MouseEvent::MOUSE_UP);
  node->onMouseUpStage(up);
  EXPECT_EQ(node->comp_x, 410);
  EXPECT_EQ(node->comp_y, 195);
  EXPECT_EQ(node->data().field("comp_x").toNumber(), 410);
  // Without a component data() returns the stored fields, so this checks what the drag stored and
  // not the live position. The rebuild then takes the shift off again, 410 - 320 = 90.
  node->destroyComponent();
  EXPECT_EQ(node->data().field("comp_y").toNumber(), 195);
  node->createComponent();
  EXPECT_EQ(node->comp->get_x(), 90);
  EXPECT_EQ(node->comp->get_y(), 35);
}

TEST_F(UINodeTest, CloseHandsTheKeysBackToTheGameWorld) {
  auto stage = platform::display::Stage::create(320, 200);
  // The world has to be on the same stage as the component, as close() moves that stage's focus to
  // it.
  stage->addChild(world);
  auto node = hud();
  stage->addChild(node->comp);
  stage->set_focus(node->sprite());
  stage->set_stageFocusRect(true);
  node->close();
  EXPECT_EQ(stage->get_focus(), world);
  EXPECT_FALSE(stage->get_stageFocusRect());
}

TEST_F(UINodeTest, CleanupTakesTheComponentOffItsLayerAndLeavesTheClass) {
  auto node = hud();
  auto layer = std::make_shared<platform::display::Sprite>();
  layer->addChild(node->comp);
  // The layer here is a plain sprite and not the level's own, so the component must be taken off
  // whatever parent it has. The block also leaves the class's uiElements, which would otherwise
  // keep listing it.
  node->cleanup();
  EXPECT_EQ(layer->get_numChildren(), 0);
  EXPECT_TRUE(cls->uiElements.empty());
}

}  // namespace
