// The Mouse Click trigger: pointer events on an entity's mouse target, or anywhere on the level in global mode,
// are recorded between frames and fire in the entity's next think.
#include "logic/triggers/MouseClick.hpp"

#include <gtest/gtest.h>

#include "base/events/SpawnEvent.hpp"
#include "logic/triggers/PointerFixture.hpp"
#include "platform/app/Application.hpp"
#include "platform/events/MouseEvent.hpp"
#include "util/NetworkRegistry.hpp"

namespace {

using logic::triggers::MouseClick;
using platform::Dynamic;
using Strings = std::vector<std::string>;

class MouseClickTest : public pointer_fixture::PointerTest {
 protected:
  // Every output linked, the level playing with entities 1 and 2 under their pictures.
  std::shared_ptr<MouseClick> clicking(Dynamic record = Dynamic::object(), std::vector<int> linked = {0, 1, 2, 3}) {
    auto made = block<MouseClick>("logic.triggers.MouseClick", record, std::move(linked));
    play({1, 2});
    for (auto id : {1, 2}) givePicture(*entity(id));
    frame();  // places the mouse targets on the tiles
    log.clear();
    return made;
  }
};

TEST_F(MouseClickTest, APressAndReleaseBetweenFramesFireOnlyTheRelease) {
  auto click = clicking();
  const auto at = onPicture(*entity(1), 1, 1);
  press(at);
  press(at, false);
  frame();
  EXPECT_EQ(log, Strings{"up:0:1"});
  frame();
  EXPECT_EQ(log, Strings{"up:0:1"});
  EXPECT_FALSE(click->get_active());
}

TEST_F(MouseClickTest, TwoEntitiesClickedInOneFrameBothFireInThatFrame) {
  auto click = clicking(Dynamic::object(), {0, 1});  // the first one's roll-out would replace its press
  press(onPicture(*entity(1), 1, 1));
  press(onPicture(*entity(2), 1, 1));
  frame();
  EXPECT_EQ(log, (Strings{"down:0:1", "down:0:1"}));
  EXPECT_TRUE(MouseClick::mouseEvents.empty());
  EXPECT_FALSE(click->get_active());
}

TEST_F(MouseClickTest, AnOutputWithoutLinkListensForNothing) {
  auto click = clicking(Dynamic::object(), {1});
  const auto at = onPicture(*entity(1), 1, 1);
  press(at);
  EXPECT_FALSE(click->get_active());
  press(at, false);
  frame();
  EXPECT_EQ(log, Strings{"up:0:1"});
}

// Events sent straight to the target, with the pointer anywhere, as a scaled or turned target can receive them.
TEST_F(MouseClickTest, SkippingTransparentPixelsCountsOnlyOpaquePixelsInsideThePicture) {
  struct Case {
    bool skipAlpha;
    const char* type;
    double x, y;  // in the picture's pixels: columns 0 and 1 are opaque, 2 and 3 transparent
    bool fires;
  };
  const Case cases[] = {
      {true, "mouseDown", 1.5, 1.5, true},   {true, "mouseDown", 2.5, 1.5, false},
      {true, "mouseDown", -0.5, 1.5, false},  // outside, though it truncates to an opaque column
      {true, "mouseDown", 1.5, -0.5, false},  {true, "mouseDown", 1.5, 4.2, false},
      {true, "rollOut", 2.5, 1.5, true},     {false, "mouseDown", 2.5, 1.5, true},
      {false, "mouseDown", -0.5, 1.5, true},
  };
  auto click = clicking(Dynamic::record({{"skipAlpha", true}}));
  auto target = entity(1)->get_mouseTarget();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
    click->skipAlpha = c.skipAlpha;
    const auto at = onPicture(*entity(1), c.x, c.y);
    auto event = std::make_shared<platform::events::MouseEvent>(c.type);
    event->set_stageX(at.x);
    event->set_stageY(at.y);
    target->dispatchEvent(event);
    EXPECT_EQ(MouseClick::mouseEvents.count(1) == 1, c.fires);
    MouseClick::mouseEvents.clear();
  }
}

TEST_F(MouseClickTest, ARollOverIsTestedAPixelUpAndLeftOfThePointer) {
  clicking(Dynamic::record({{"skipAlpha", true}}));
  // On column 2 (transparent): the pixel tested is column 1 (opaque).
  app->stage()->onMouseMove(onPicture(*entity(1), 2.5, 2.5).x, onPicture(*entity(1), 2.5, 2.5).y);
  frame();
  EXPECT_EQ(log, Strings{"over:0:1"});
  // Just inside the left edge: the pixel tested lies outside the picture.
  log.clear();
  app->stage()->onMouseMove(0, 0);  // off both
  frame();
  log.clear();
  const auto edge = onPicture(*entity(2), 0.5, 2.5);
  app->stage()->onMouseMove(edge.x, edge.y);
  frame();
  EXPECT_EQ(log, Strings{});
}

TEST_F(MouseClickTest, ADespawnedEntityLeavesNothingBehind) {
  auto click = clicking();
  std::weak_ptr<core::Entity> weak;
  std::weak_ptr<platform::display::DisplayObject> target;
  {
    auto spawned = cls->createEntity(300, 100, false);
    spawned->set_id(-2);
    level->insert(spawned);
    cls->dispatchEvent(std::make_shared<events::SpawnEvent>(spawned));
    weak = spawned;
    target = spawned->get_mouseTarget();
    ASSERT_EQ(MouseClick::spriteToEntity.count(target), 1u);
    ASSERT_TRUE(level->clickLayer->contains(target.lock()));
    // A click recorded and not yet fired goes with it.
    auto event = std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::MOUSE_DOWN);
    spawned->get_mouseTarget()->dispatchEvent(event);
    ASSERT_TRUE(click->get_active());
    level->despawn(spawned);
  }
  EXPECT_EQ(MouseClick::spriteToEntity.count(target), 0u);
  EXPECT_EQ(MouseClick::mouseEvents.count(-2), 0u);
  EXPECT_FALSE(click->get_active());
  frame();  // the level releases what it despawned
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(target.expired());
}

TEST_F(MouseClickTest, GlobalClicksFireOnEveryEntityInTheNextFrameOnly) {
  platform::system::TraceCapture cap;
  // Made before any level: the global listeners come with the first check after one exists.
  auto click = clicking(Dynamic::record({{"global", true}}));
  EXPECT_TRUE(cap.contains("Error: Unable to add global click handler (level is null)!"));
  EXPECT_FALSE(click->get_active());
  press({500, 280});  // on the level, away from the entities
  frame();
  EXPECT_EQ(log, (Strings{"down:0:1", "down:0:1"}));
  frame();
  frame();
  EXPECT_EQ(log.size(), 2u);
  EXPECT_FALSE(click->get_active());
}

TEST_F(MouseClickTest, LeavingTheWindowFiresOutAndTheNextMoveAQuarterSecondLaterFiresOver) {
  auto click = clicking(Dynamic::record({{"global", true}}));
  click->get_active();
  app->stage()->onMouseLeave();
  frame();
  EXPECT_EQ(log, (Strings{"out:0:1", "out:0:1"}));
  log.clear();
  app->stage()->onMouseMove(10, 10);  // too early: not listened for yet
  frame();
  EXPECT_EQ(log, Strings{});
  for (int i = 0; i < 20; ++i) app->stepFrame();  // a third of a second
  app->stage()->onMouseMove(12, 10);
  app->stage()->onMouseMove(14, 10);  // heard once
  frame();
  EXPECT_EQ(log, (Strings{"over:0:1", "over:0:1"}));
}

TEST_F(MouseClickTest, PeerClicksFireOnlyOnThatPeersPawns) {
  cls->set_replicationPolicy(util::NetworkRegistry::POLICY_PAWN);
  auto click = clicking();
  auto mine = entity(1);
  auto theirs = entity(2);
  mine->isMine = true;
  theirs->isMine = false;
  theirs->peerId = std::string("peer-B");
  auto& registry = *util::NetworkRegistry::get_instance();

  // A local click on the other peer's pawn does not fire, and is not kept.
  press(onPicture(*theirs, 1, 1));
  frame();
  EXPECT_EQ(log, Strings{});
  EXPECT_FALSE(click->get_active());

  // A peer's click on another of its entities waits; its global click fires on its pawn whatever the target.
  log.clear();
  registry.setNetClickIn("peer-B", MouseClick::OUT_UP, false, 99);
  EXPECT_TRUE(click->get_active());
  frame();
  EXPECT_EQ(log, Strings{});
  EXPECT_EQ(MouseClick::netClickEvents, 1);
  registry.setNetClickIn("peer-B", MouseClick::OUT_DOWN, true, 0);  // replaces the unconsumed one
  EXPECT_EQ(MouseClick::netClickEvents, 1);
  frame();
  EXPECT_EQ(log, Strings{"down:0:1"});
  EXPECT_TRUE(registry.netMouseClicks.empty());
  EXPECT_EQ(MouseClick::netClickEvents, 0);
  EXPECT_FALSE(click->get_active());
}

}  // namespace
