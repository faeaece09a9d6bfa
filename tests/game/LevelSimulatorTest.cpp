// A level's simulator: made with the level, stepped and drawn by its frame, emptied when it unloads.
#include <gtest/gtest.h>

#include "base/RunState.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/physics/Body.hpp"
#include "platform/physics/Polygon.hpp"
#include "platform/physics/Space.hpp"
#include "render/TileRenderSurface.hpp"
#include "sim/NapeSim.hpp"

namespace {

using platform::Dynamic;

// A level that counts as loaded without fetching anything.
class LoadedLevel : public game::Level {
 public:
  LoadedLevel() {
    _loaded = true;
    // A level made without a record has no simulator, so one is supplied here.
    simulator = std::make_shared<sim::NapeSim>();
  }
};

// The level's space holds one box of 10 by 10, which gives the debug view something to draw and
// unload() something to remove.
class LevelSimulatorTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    RunState::startupComplete = true;
    level = std::make_shared<LoadedLevel>();
    nape = std::dynamic_pointer_cast<sim::NapeSim>(level->simulator);
    auto body = std::make_shared<platform::physics::Body>();
    body->addShape(std::make_shared<platform::physics::Polygon>(platform::physics::Polygon::box(10, 10)));
    body->set_space(nape->space);
  }
  int simulatorChildren() const {
    int n = 0;
    // Each match adds one, so a view that was added twice would count as 2.
    for (int i = 0; i < level->get_numChildren(); ++i) n += level->getChildAt(i) == level->simulatorDisplay();
    return n;
  }
  std::shared_ptr<LoadedLevel> level;
  std::shared_ptr<sim::NapeSim> nape;
};

TEST_F(LevelSimulatorTest, OnlyALevelWithAnIdGetsASimulatorWhenMade) {
  // A simulator needs a nonzero id; id 0 and a missing record both leave the level without one.
  EXPECT_TRUE(game::Level::create(Dynamic::record({{"id", 3}}))->simulator);
  EXPECT_FALSE(game::Level::create(Dynamic::record({{"id", 0}}))->simulator);
  EXPECT_FALSE(game::Level::create()->simulator);
}

TEST_F(LevelSimulatorTest, TheFrameStepsUnlessPausedAndDrawsTheShapesInDebugMode) {
  level->think(0);
  // The time stamp counts steps: 1 after the first frame, and still 1 after the paused one.
  EXPECT_EQ(nape->space->get_timeStamp(), 1u);
  game::World::get_instance()->paused = true;
  level->think(0);
  EXPECT_EQ(nape->space->get_timeStamp(), 1u);
  EXPECT_TRUE(nape->debug->get_graphics().isEmpty());

  auto surface = render::TileRenderSurface::create();
  // The debug view has to follow the scroll to lie over the level, so these values come back as
  // its x and y after the next frame.
  surface->scroll = math::Vector2D(-40, 12);
  level->renderSurface = surface;
  level->set_debug(true);
  // Repeated on purpose: turning debug on twice must not add a second view.
  level->set_debug(true);
  EXPECT_EQ(simulatorChildren(), 1);
  EXPECT_EQ(level->getChildAt(level->get_numChildren() - 1), level->simulatorDisplay());  // on top
  level->think(0);
  EXPECT_FALSE(nape->debug->get_graphics().isEmpty());
  EXPECT_EQ(nape->get_x(), -40);
  EXPECT_EQ(nape->get_y(), 12);
  level->set_debug(false);
  EXPECT_EQ(simulatorChildren(), 0);

  // Without a simulator there is no view to add, but the flag must still be kept.
  auto bare = game::Level::create();
  bare->set_debug(true);
  EXPECT_TRUE(bare->get_debug());
}

TEST_F(LevelSimulatorTest, UnloadEmptiesTheSpaceAndTakesTheDebugViewOff) {
  // Gives unload() a view to take off as well as a body to remove.
  level->set_debug(true);
  level->unload();
  EXPECT_TRUE(nape->space->get_bodies().empty());
  EXPECT_EQ(simulatorChildren(), 0);
}

}  // namespace
