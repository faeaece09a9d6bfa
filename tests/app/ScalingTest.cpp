// Fitting the world to the stage, pixel density, full screen, and the grid's cell size.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <tuple>

#include "editor/level/Grid.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "game/Level.hpp"
#include "game/WorldFit.hpp"
#include "platform/display/Stage.hpp"
#include "widgets/Growl.hpp"

namespace {

using namespace shelltest;
using platform::display::StageDisplayState;
using platform::system::TraceCapture;

class ScalingTest : public ShellTest {};

TEST_F(ScalingTest, FiveScaleModesOnA1280x720Stage) {
  auto builder = startFixtureGame(1280, 720);
  ASSERT_TRUE(builder);
  auto world = builder->world;
  // 720 / 640 is also 1.125, so y is the smaller ratio and x (1.333) the larger. Letterbox and
  // ExpandView take the smaller one for both axes, Zoom takes the larger, and Stretch takes one
  // for each axis.
  const double x = 1280.0 / 960, y = 1125.0 / 1000;  // the two ratios of a 960 x 640 view
  struct Case {
    ScaleMode mode;
    const char* trace;
    double scaleX, scaleY, worldX, worldY;
  };
  const Case cases[] = {
      {ScaleMode::None, "- Scale Mode: None -", 1, 1, 160, 40},
      {ScaleMode::Zoom, "- Scale Mode: Zoom -", x, x, 0, -66},  // -66.67 cut towards zero
      {ScaleMode::Letterbox, "- Scale Mode: Letterbox -", y, y, 100, 0},
      {ScaleMode::Stretch, "- Scale Mode: Stretch -", x, y, 0, 0},
      {ScaleMode::ExpandView, "- Scale Mode: ExpandView -", y, y, 100, 0},
  };
  // The cases share one running game, so each pass must overwrite the scale and position left by
  // the mode before it. ExpandView has to stay the last case, because the background check after
  // the loop reads the layout it leaves behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trace);
    Builder::scaleMode = c.mode;
    // A new capture for each case keeps the banner of an earlier mode from satisfying the check
    // below.
    TraceCapture cap;
    builder->resizeHandler();
    EXPECT_TRUE(cap.contains(c.trace));
    EXPECT_DOUBLE_EQ(world->get_scaleX(), c.scaleX);
    EXPECT_DOUBLE_EQ(world->get_scaleY(), c.scaleY);
    EXPECT_DOUBLE_EQ(world->get_x(), c.worldX);
    EXPECT_DOUBLE_EQ(world->get_y(), c.worldY);
  }
  // ExpandView moves the level's background to the stage's top-left corner.
  EXPECT_NEAR(world->get_level()->bgLayer->get_x(), -100 / 1.125, 1e-9);
}

// The arithmetic alone: scale per axis and the centred top-left corner (cut towards zero).
TEST(WorldFitTable, ScaleAndOffsetPerMode) {
  // No game is started here: the fit takes plain sizes and returns ratios, scale and corner. Zoom
  // on 1280 x 720 scales the view's height to 640 * 1.333 = 853.33, and (720 - 853.33) / 2 =
  // -66.67 becomes -66.
  const double x = 1280.0 / 960, y = 720.0 / 640;
  struct Case {
    ScaleMode mode;
    std::int32_t stageW, stageH, viewW, viewH;
    double scaleX, scaleY, left, top;
  };
  const Case cases[] = {
      {ScaleMode::None, 1280, 720, 960, 640, 1, 1, 160, 40},
      {ScaleMode::Zoom, 1280, 720, 960, 640, x, x, 0, -66},
      {ScaleMode::Letterbox, 1280, 720, 960, 640, y, y, 100, 0},
      {ScaleMode::Stretch, 1280, 720, 960, 640, x, y, 0, 0},
      {ScaleMode::ExpandView, 1280, 720, 960, 640, y, y, 100, 0},
      // A stage smaller than the view: None overhangs on both sides, the others shrink.
      {ScaleMode::None, 480, 320, 960, 640, 1, 1, -240, -160},
      {ScaleMode::Letterbox, 480, 320, 960, 640, 0.5, 0.5, 0, 0},
      {ScaleMode::Zoom, 1000, 500, 100, 100, 10, 10, 0, -250},
      {ScaleMode::Letterbox, 1000, 500, 100, 100, 5, 5, 250, 0},
      {ScaleMode::Stretch, 1000, 500, 100, 100, 10, 5, 0, 0},
      // Half pixels are cut towards zero on both sides of the stage.
      {ScaleMode::None, 961, 640, 960, 637, 1, 1, 0, 1},
      {ScaleMode::None, 100, 100, 103, 101, 1, 1, -1, 0},
  };
  // In the last two rows the sign matters: (100 - 103) / 2 = -1.5 gives -1 and (100 - 101) / 2 =
  // -0.5 gives 0, where rounding down would give -2 and -1.
  for (const auto& c : cases) {
    SCOPED_TRACE(scaleModeName(c.mode) + " " + std::to_string(c.stageW) + "x" + std::to_string(c.stageH) + " view " +
                 std::to_string(c.viewW) + "x" + std::to_string(c.viewH));
    const WorldFit fit = WorldFit::fit(c.mode, c.stageW, c.stageH, c.viewW, c.viewH);
    // The raw ratios are reported unchanged in every mode, even None, which does not use them for
    // its scale.
    EXPECT_DOUBLE_EQ(fit.xRatio, static_cast<double>(c.stageW) / c.viewW);
    EXPECT_DOUBLE_EQ(fit.yRatio, static_cast<double>(c.stageH) / c.viewH);
    EXPECT_DOUBLE_EQ(fit.scaleX, c.scaleX);
    EXPECT_DOUBLE_EQ(fit.scaleY, c.scaleY);
    EXPECT_DOUBLE_EQ(fit.x, c.left);
    EXPECT_DOUBLE_EQ(fit.y, c.top);
  }
  // Dividing by the density cuts the fraction, so 1921 / 2 = 960.5 becomes 960. A density below 1
  // leaves the size alone: 1921 at 0.5 stays 1921 instead of doubling.
  for (const auto& [pixels, density, logical] : {std::tuple{1921, 2.0, 960}, std::tuple{1080, 2.0, 540},
                                                 std::tuple{1921, 1.0, 1921}, std::tuple{1921, 0.5, 1921}})
    EXPECT_EQ(WorldFit::logicalSize(pixels, density), logical) << pixels << " at " << density;
}

TEST_F(ScalingTest, ViewWithoutHeightIsNotScaled) {
  auto builder = startFixtureGame(1280, 720);
  ASSERT_TRUE(builder);
  auto world = builder->world;
  // A height of 0 would make the vertical ratio 720 / 0, which is infinite. The layout has to
  // notice this before it scales and keep the 1.125 that start-up applied.
  world->set_viewHeight(0);
  TraceCapture cap;
  builder->resizeHandler();
  EXPECT_TRUE(cap.contains("skip screen setup! world:"));
  EXPECT_TRUE(cap.contains(" viewWidth:960 viewHeight:0"));
  EXPECT_DOUBLE_EQ(world->get_scaleX(), 1.125);
  EXPECT_DOUBLE_EQ(world->get_scaleY(), 1.125);
  EXPECT_TRUE(cap.contains("^^^^^^^^^^^^^^^^^^^^^^^^^^"));  // the rest of the layout still ran

  // Clearing the capture makes sure the next message comes from scaleWorld itself. It has its own
  // guard, so a direct call that bypasses resizeHandler also leaves the scale finite and
  // unchanged.
  cap.clear();
  builder->scaleWorld();
  EXPECT_TRUE(cap.contains("skip scaling, empty view"));
  EXPECT_TRUE(std::isfinite(world->get_scaleY()));
  EXPECT_DOUBLE_EQ(world->get_scaleY(), 1.125);
}

TEST_F(ScalingTest, DenseScreensHalveTheLogicalStage) {
  // The switch is at exactly 200 dpi: 199.9 still counts as density 1. Above it the density does
  // not grow further, so 300 dpi gives 2 as well.
  for (const auto& [dpi, density] : {std::pair{199.9, 1.0}, std::pair{200.0, 2.0}, std::pair{300.0, 2.0}}) {
    SCOPED_TRACE(dpi);
    // The controller keeps its state in statics, so each density needs them restored and the
    // previous app dropped before another one starts.
    restartStatics();
    app_.reset();
    auto& app = startApp(1921, 1080, dpi);
    platform::assets::Assets::init(std::string(MOBRA_FIXTURES "/app"));
    Main::launch(app.stage());
    EXPECT_EQ(Builder::screenDensity, density);
    // The controller is scaled up by the density while WIDTH and HEIGHT are divided by it, so
    // layout code works in logical pixels that still fill the screen.
    EXPECT_EQ(Builder::instance->get_scaleX(), density);
    EXPECT_EQ(Builder::WIDTH, density > 1 ? 960 : 1921);  // 960.5 cut to 960
    EXPECT_EQ(Builder::HEIGHT, density > 1 ? 540 : 1080);
    // The stage reports the mouse in physical pixels and the controller converts it: at density 2
    // the point 300, 100 reads as 150, 50.
    app.stage()->onMouseMove(300, 100);
    EXPECT_DOUBLE_EQ(Builder::get_mousePosX(), 300 / density);
    EXPECT_DOUBLE_EQ(Builder::get_mousePosY(), 100 / density);
  }
}

TEST_F(ScalingTest, SavingBannerShowsOnWideStagesInBuildMode) {
  auto builder = startFixtureGame();
  ASSERT_TRUE(builder);
  auto growl = builder->world->growl;
  // Assigning the mode does not lay anything out by itself. The resize that follows reads it,
  // which is why each change of mode in this test is followed by onResize.
  Builder::mode = Builder::BUILD_MODE;
  // 686 is the narrowest stage that shows the banner, so the two resizes sit on either side of
  // that limit.
  app_->stage()->onResize(685, 600);
  EXPECT_FALSE(growl->get_visible());
  app_->stage()->onResize(686, 600);
  EXPECT_TRUE(growl->get_visible());
  // Bottom right, 10 pixels from the edges.
  EXPECT_DOUBLE_EQ(growl->get_x(), 686 - 120 - 10);
  // The banner is 120 x 50, so on a 686 x 600 stage its corner lands at 556, 540.
  EXPECT_DOUBLE_EQ(growl->get_y(), 600 - 50 - 10);
  // Play mode hides the banner whatever the width: 1280 is well above the limit.
  Builder::mode = Builder::PLAY_MODE;
  app_->stage()->onResize(1280, 720);
  EXPECT_FALSE(growl->get_visible());
}

TEST_F(ScalingTest, FullScreenOnOffAndForced) {
  auto builder = startFixtureGame();
  ASSERT_TRUE(builder);
  auto stage = app_->stage();
  ASSERT_EQ(stage->get_displayState(), StageDisplayState::FullScreenInteractive);

  builder->toggleFullscreen();  // leaving full screen always drops the scale mode
  EXPECT_EQ(stage->get_displayState(), StageDisplayState::Normal);
  EXPECT_EQ(Builder::scaleMode, ScaleMode::None);
  // The window can be resized only while full screen is on in this test; the flag follows the
  // display state both ways.
  EXPECT_FALSE(app_->isResizable());

  // The mode is set before the toggle because turning full screen on without an argument keeps
  // whatever mode is current.
  Builder::scaleMode = ScaleMode::Letterbox;
  builder->toggleFullscreen();  // on, keeping the mode
  EXPECT_EQ(stage->get_displayState(), StageDisplayState::FullScreenInteractive);
  EXPECT_EQ(Builder::scaleMode, ScaleMode::Letterbox);
  EXPECT_TRUE(app_->isResizable());

  builder->toggleFullscreen(ScaleMode::Zoom, true);  // forced on, with a mode
  EXPECT_EQ(Builder::scaleMode, ScaleMode::Zoom);
  // The second argument states the wanted state instead of flipping it. If the repeated call were
  // treated as a toggle, it would bring full screen back and the checks below would fail.
  builder->toggleFullscreen(std::nullopt, false);
  builder->toggleFullscreen(std::nullopt, false);  // forced off while already off
  EXPECT_EQ(stage->get_displayState(), StageDisplayState::Normal);
  EXPECT_EQ(Builder::scaleMode, ScaleMode::None);

  // With the live editor on, the toggle is refused with a message and the display state stays as
  // it was.
  Builder::live = true;
  TraceCapture cap;
  builder->toggleFullscreen();
  EXPECT_TRUE(cap.contains("No fullscreen mode in editor."));
  EXPECT_EQ(stage->get_displayState(), StageDisplayState::Normal);
}

// Back in full screen, the game gets the mode it left with, unless the way back asks for one or something chose
// one while windowed; leaving again while already windowed forgets nothing.
TEST_F(ScalingTest, FullScreenComesBackWithTheModeItWasLeftWith) {
  auto builder = startFixtureGame();
  ASSERT_TRUE(builder);
  struct Case {
    const char* name;
    // An empty value means that this step is left out of the case, which differs from choosing
    // ScaleMode::None.
    std::optional<ScaleMode> chosenWhileWindowed, requested;
    int offAgain;
    ScaleMode expected;
  };
  const Case cases[] = {
      {"plain", std::nullopt, std::nullopt, 0, ScaleMode::Zoom},
      {"off twice", std::nullopt, std::nullopt, 1, ScaleMode::Zoom},
      {"requested", std::nullopt, ScaleMode::Stretch, 0, ScaleMode::Stretch},
      {"chosen meanwhile", ScaleMode::ExpandView, std::nullopt, 0, ScaleMode::ExpandView},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Forcing full screen with Zoom first gives each case the same remembered mode, whatever the
    // previous case ended with.
    builder->toggleFullscreen(ScaleMode::Zoom, true);
    builder->toggleFullscreen(std::nullopt, false);
    // The mode is already None on the second leave. Remembering it again would replace Zoom with
    // None, which the "off twice" case would show.
    for (int i = 0; i < c.offAgain; ++i) builder->toggleFullscreen(std::nullopt, false);
    ASSERT_EQ(Builder::scaleMode, ScaleMode::None);
    if (c.chosenWhileWindowed) Builder::scaleMode = *c.chosenWhileWindowed;
    // Without the second argument this is a plain toggle, and since the game is windowed here it
    // turns full screen on.
    builder->toggleFullscreen(c.requested);
    EXPECT_EQ(Builder::scaleMode, c.expected);
  }
}

TEST_F(ScalingTest, BackgroundNeedsAWorld) {
  auto builder = Builder::create();
  TraceCapture cap;
  // A controller made without a started game has no world to align the tiles with, so drawing
  // stops with a message.
  builder->drawBg();
  EXPECT_TRUE(cap.contains("Can't draw BG: null refs"));
}

TEST_F(ScalingTest, GridCellSizeAndHooks) {
  auto world = game::World::get_instance();
  auto grid = Grid::create(world, 32);
  EXPECT_EQ(Grid::instance(), grid);
  EXPECT_EQ(RunState::cellSize, 32);
  EXPECT_EQ(RunState::halfCellSize, 0);  // set only with the game's cell size
  RunState::setCellSize(33);
  EXPECT_EQ(RunState::halfCellSize, 16);
  EXPECT_EQ(Grid::create(world, 16)->get_name(), "grid");
  // The second create returns a grid of its own and overwrites the shared cell size, but the
  // instance remains the first grid.
  EXPECT_EQ(Grid::instance(), grid);  // the first grid stays
  EXPECT_EQ(RunState::cellSize, 16);

  // Halves go up, towards positive: 48 / 32 = 1.5 gives 2 and so 64, while -16 / 32 = -0.5 gives
  // 0. Just past the half, -16.5 goes to -32.
  for (const auto& [v, want] : {std::pair{47.9, 32}, std::pair{48.0, 64}, std::pair{-16.0, 0}, std::pair{-16.5, -32}})
    EXPECT_EQ(Grid::nearest32(v), want) << v;

  TraceCapture cap;
  grid->set_enabled(false);  // already off: nothing happens
  EXPECT_TRUE(cap.messages().empty());
  // Without a stage the grid reports that it cannot be enabled, yet the flag still turns true.
  grid->set_enabled(true);
  EXPECT_TRUE(cap.contains("Grid enabled:true"));
  EXPECT_TRUE(cap.contains("cannot enable grid without stage"));
  EXPECT_TRUE(grid->get_enabled());
  EXPECT_DOUBLE_EQ(Grid::DRAG_THRESHOLD, 20.0);
}

}  // namespace
