// The Mouse Move trigger: the pointer position of the frame, "x" then "y" in whole numbers, or a peer's
// pointer on that peer's pawn while it settles.
#include "logic/triggers/MouseMove.hpp"

#include <gtest/gtest.h>

#include "logic/triggers/PointerFixture.hpp"
#include "platform/events/MouseEvent.hpp"
#include "render/TileRenderSurface.hpp"
#include "util/NetworkRegistry.hpp"

namespace {

using logic::triggers::MouseMove;
using platform::Dynamic;
using Strings = std::vector<std::string>;

class MouseMoveTest : public pointer_fixture::PointerTest {
 protected:
  std::shared_ptr<MouseMove> moving(bool gameCoords = false) {
    auto made = block<MouseMove>("logic.triggers.MouseMove", Dynamic::record({{"gameCoords", gameCoords}}), {0, 1});
    play({1});
    frame();  // asks the level to follow the pointer
    log.clear();
    return made;
  }
  void moveTo(double x, double y) {
    auto event = std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::MOUSE_MOVE);
    event->set_stageX(x);
    event->set_stageY(y);
    app->stage()->dispatchEvent(event);
  }
  void scroll(double x, double y) {
    std::dynamic_pointer_cast<render::TileRenderSurface>(level->renderSurface)->scroll = math::Vector2D(x, y);
  }
};

TEST_F(MouseMoveTest, FiresXThenYTruncatedInFramesWithANewPosition) {
  struct Case {
    bool gameCoords;
    double scrollX, scrollY;
    double x, y;  // stage pixels; the world sits at (10, 20)
    Strings fired;
  };
  const Case cases[] = {
      {false, 0, 0, 50.9, 30.2, {"x:0:40", "y:0:10"}},
      {false, 7, 7, 5.5, 12.5, {"x:0:-4", "y:0:-7"}},        // towards zero
      {true, 10.5, -3, 50.9, 30.2, {"x:0:30", "y:0:13"}},    // 40.9 - 10.5 = 30.4, 10.2 + 3 = 13.2
      {true, 0.5, 0, 10, 20, {"x:0:0", "y:0:0"}},            // -0.5 truncates to 0
  };
  auto block = moving();
  world->set_x(10);
  world->set_y(20);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    block->gameCoords = c.gameCoords;
    scroll(c.scrollX, c.scrollY);
    log.clear();
    moveTo(c.x, c.y);
    frame();
    EXPECT_EQ(log, c.fired);
  }
  log.clear();
  frame();  // no move: nothing
  EXPECT_EQ(log, Strings{});
}

TEST_F(MouseMoveTest, APeersPawnFollowsItsPointerUntilItSettles) {
  cls->set_replicationPolicy(util::NetworkRegistry::POLICY_PAWN);
  moving(true);
  auto pawn = entity(1);
  pawn->isMine = false;
  pawn->peerId = std::string("peer-B");
  auto& registry = *util::NetworkRegistry::get_instance();
  EXPECT_TRUE(registry.replicateMouseMove);  // a pawn class's block sends this pointer to the peers

  registry.setNetMouseIn("peer-B", 100, 50, 4, 0);
  frame();
  EXPECT_EQ(log, (Strings{"x:0:96", "y:0:50"}));  // less the peer's scroll
  registry.setNetMouseIn("peer-B", 110, 50, 4, 0);
  log.clear();
  for (int i = 0; i < 6; ++i) frame();
  // 105, 107.5, 108.75, 109.375 (within a pixel of 110: settled)
  EXPECT_EQ(log, (Strings{"x:0:101", "y:0:50", "x:0:103", "y:0:50", "x:0:104", "y:0:50", "x:0:105", "y:0:50"}));
}

TEST_F(MouseMoveTest, TheLevelRecordsThePointerForThePeersOnlyOnceAPawnBlockAsksForIt) {
  moving();
  auto& registry = *util::NetworkRegistry::get_instance();
  moveTo(20.7, 30.9);
  EXPECT_FALSE(registry.netMouseOutDirty);
  registry.replicateMouseMove = true;
  moveTo(-20.7, 30.9);
  EXPECT_TRUE(registry.netMouseOutDirty);
  EXPECT_EQ(registry.netMouseOut.x, -20);
  EXPECT_EQ(registry.netMouseOut.y, 30);
}

}  // namespace
