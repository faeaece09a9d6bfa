// The grid object: construction, cell size, enabling, level hooks, editing layers, the scroll area and the
// placement indicators.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/bitmapFont/BitmapTextField.hpp"
#include "editor/edits/Request.hpp"
#include "editor/level/GridFixture.hpp"
#include "editor/shell/Toolbar.hpp"
#include "editor/shell/Tutorial.hpp"
#include "logic/Node.hpp"
#include "platform/display/GlowFilter.hpp"
#include "platform/display/Shape.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/tween/Tween.hpp"
#include "server/RESTClient.hpp"
#include "server/RESTClientEvent.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/WheelMenu.hpp"

namespace {

using com::corvix::components::Style;
using gridtest::GridTest;
using platform::events::MouseEvent;
using platform::Dynamic;
using platform::geom::Rectangle;

// Counts the messages that contain the text, not its occurrences: each message adds 0 or 1, so one
// that holds the text twice still counts once.
std::size_t countOf(const platform::system::TraceCapture& trace, const std::string& text) {
  std::size_t n = 0;
  for (const auto& m : trace.messages()) n += m.find(text) != std::string::npos;
  return n;
}

// The other tests lean on this state. The indicator tests in particular convert positions through
// the image wrapper's parent, which needs a wrapper that is on the stage.
TEST_F(GridTest, TheFixtureHasAnEnabledGridOverAPlacedEntity) {
  auto cls = makeClass(1);
  auto e = place(cls, 5, 2, 3);
  EXPECT_TRUE(grid->get_enabled());
  EXPECT_EQ(Grid::instance(), grid);
  ASSERT_TRUE(e->imageWrapper);
  EXPECT_TRUE(e->imageWrapper->get_stage());
}

// --- construction ---

TEST_F(GridTest, ConstructionBuildsItsPartsBottomToTop) {
  // The indicators and the scale handle come from the cursor builder's first run, below the cursor.
  std::vector<std::shared_ptr<platform::display::DisplayObject>> want{
      grid->scrollDisplay, grid->proximityDisplay, grid->raycastDisplay, grid->scaleHandle, grid->cursor,
      grid->createMenu,    grid->editMenu,         grid->selectMenu,     grid->selectLayer, grid->selectIndicator};
  // Stops at a missing part here, because the lines below dereference these pointers and a null in
  // the list would only show up as a confusing mismatch.
  for (const auto& part : want) ASSERT_TRUE(part);
  grid->showTutorial();
  // The pointer is read only after showTutorial() has run, and the tutorial is expected on top.
  // The whole child list is compared, so an extra child or a swapped pair fails as well.
  want.push_back(grid->tutorial);
  std::vector<std::shared_ptr<platform::display::DisplayObject>> children;
  for (int i = 0; i < grid->get_numChildren(); ++i) children.push_back(grid->getChildAt(i));
  EXPECT_EQ(children, want);

  EXPECT_EQ(grid->get_name(), "grid");
  EXPECT_EQ(grid->scrollDisplay->get_name(), "scrollDisplay");
  EXPECT_FALSE(grid->scrollDisplay->get_visible());
  EXPECT_DOUBLE_EQ(grid->scrollDisplay->get_alpha(), 0.7);
  EXPECT_EQ(grid->cursor->get_name(), "cursor");
  EXPECT_EQ(grid->posLabel->get_parent(), grid->cursor);

  struct Menu {
    std::shared_ptr<com::corvix::components::WheelMenu> menu;
    const char* name;
    std::size_t items;
  };
  // "createMenu1" is the two-item form of the create menu. The first copy replaces it with a
  // three-item "createMenu2", so the count of 2 holds only for a grid that has copied nothing yet.
  for (const auto& [menu, name, items] : {Menu{grid->createMenu, "createMenu1", 2}, Menu{grid->editMenu, "editMenu", 4},
                                          Menu{grid->selectMenu, "selectMenu", 4}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(menu->get_name(), name);
    EXPECT_EQ(menu->get_buttons().size(), items);
  }

  // Glows from the theme, the multi-selection's on the hidden select layer.
  for (const auto& [glow, color] : {std::pair{grid->blueGlow, Style::HIGHLIGHT1}, std::pair{grid->multiglow, Style::MULTISELECT_OUTLINE}}) {
    EXPECT_EQ(glow->get_color(), static_cast<std::uint32_t>(color));
    EXPECT_DOUBLE_EQ(glow->get_blurX(), 7);
    EXPECT_DOUBLE_EQ(glow->get_blurY(), 7);
    EXPECT_DOUBLE_EQ(glow->get_strength(), 128);
    EXPECT_EQ(glow->get_quality(), 4);
    EXPECT_DOUBLE_EQ(glow->get_alpha(), 1.0);
    EXPECT_FALSE(glow->get_inner());
  }
  // The layer's filter is compared by its colour and not by pointer with multiglow, so the check
  // holds whether the layer keeps that object or a copy of it.
  ASSERT_EQ(grid->selectLayer->get_filters().size(), 1u);
  const auto* layerGlow = dynamic_cast<const platform::display::GlowFilter*>(grid->selectLayer->get_filters()[0].get());
  ASSERT_TRUE(layerGlow);
  EXPECT_EQ(layerGlow->get_color(), static_cast<std::uint32_t>(Style::MULTISELECT_OUTLINE));
  EXPECT_FALSE(grid->selectLayer->get_visible());
  EXPECT_TRUE(grid->selectClient->client().hasEventListener(server::RESTClientEvent::SUCCESS));
  EXPECT_TRUE(grid->selectClient->client().hasEventListener(server::RESTClientEvent::FAILURE));
}

// The cell size and its half are static and shared by all grids, which is why the test can zero
// them, build a second grid and read the result through Grid's static getters.
TEST_F(GridTest, CellSizeAndItsHalf) {
  // The controller's grid stores 32 without its half; only the game's own cell size sets that.
  RunState::cellSize = RunState::halfCellSize = 0;
  auto second = Grid::create(world, 32);
  EXPECT_EQ(Grid::instance(), grid) << "a second grid leaves the first in place";
  EXPECT_EQ(Grid::get_size(), 32);
  EXPECT_EQ(Grid::get_halfSize(), 0);
  // The half is a whole number rounded down: 33 / 2 gives 16, the same as for 32, and 7 / 2 gives
  // 3. Code that doubles the half does not get an odd size back.
  for (const auto& [size, half] : {std::pair{33, 16}, std::pair{32, 16}, std::pair{7, 3}}) {
    EXPECT_EQ(Grid::set_size(size), size);
    EXPECT_EQ(Grid::get_size(), size);
    EXPECT_EQ(Grid::get_halfSize(), half) << size;
  }
  // The game's "gridSize" goes through the same setter: the cursor's outline follows it.
  world->unmarshallProperties(Dynamic::record({{"gridSize", 48}, {"id", kGameId}, {"name", "G"}}));
  EXPECT_EQ(Grid::get_size(), 48);
  EXPECT_EQ(Grid::get_halfSize(), 24);
  ASSERT_TRUE(grid->bgOn);
  // Measured in the outline's own coordinates, so neither the cursor's position nor its scale
  // enters. The right edge, x + width, then has to equal the new cell size of 48.
  const auto outline = grid->bgOn->getRect(grid->bgOn.get());
  EXPECT_EQ(outline.x + outline.width, 48);
}

// --- enabling and the level hooks ---

// Which of the grid's editing listeners are on: the stage's, the select layer's and the level surface's.
struct Wiring {
  bool stage, selectLayer, surface;
  // Lets one EXPECT_EQ compare the three flags at once, so a listener group that is on when it
  // should be off fails just like the reverse.
  bool operator==(const Wiring&) const = default;
};

class GridEnableTest : public GridTest {
 protected:
  // One event type stands for each group: the wheel for the stage, the button press for the select
  // layer and the surface. The surface flag is also false when the level's render surface is not a
  // TileRenderSurface, because the cast then yields null.
  Wiring wiring() const {
    const auto surface = std::dynamic_pointer_cast<render::TileRenderSurface>(level->renderSurface);
    return {app_->stage()->hasEventListener(MouseEvent::MOUSE_WHEEL),
            grid->selectLayer->hasEventListener(MouseEvent::MOUSE_DOWN),
            surface && surface->hasEventListener(MouseEvent::MOUSE_DOWN)};
  }
};

// Covers the repeated value first and the real change after it. Between them the selection, the
// menu and the click flag are given values that disabling would reset, so a repeated true that did
// more than return would be noticed.
TEST_F(GridEnableTest, EnablingAttachesAndDisablingDetachesEveryEditingListener) {
  auto e = place(makeClass(1), 5, 2, 3);
  EXPECT_EQ(wiring(), (Wiring{true, true, true}));
  EXPECT_TRUE(grid->cursor->get_visible());

  // The same value again changes nothing: no deselect, no trace, the menus as they were.
  grid->selectedList = {e};
  grid->createMenu->show(100, 100);
  grid->returningFromUIClick = true;
  trace.clear();
  EXPECT_TRUE(grid->set_enabled(true));
  EXPECT_TRUE(trace.messages().empty());
  EXPECT_EQ(grid->selectedList.size(), 1u);
  EXPECT_TRUE(grid->createMenu->get_visible());
  EXPECT_TRUE(grid->returningFromUIClick);
  EXPECT_EQ(wiring(), (Wiring{true, true, true}));

  grid->selectMenu->show(50, 50);
  // A scale other than 1 shows that the cursor and the select layer follow the world: both have to
  // read 2 once the grid is disabled, not the 1 they would have by default.
  world->set_scaleX(2);
  world->set_scaleY(2);
  grid->set_enabled(false);
  EXPECT_TRUE(trace.contains("Grid enabled:false"));
  EXPECT_EQ(wiring(), (Wiring{false, false, false}));
  EXPECT_TRUE(grid->selectedList.empty());
  EXPECT_FALSE(grid->cursor->get_visible());
  EXPECT_FALSE(grid->createMenu->get_visible());
  EXPECT_FALSE(grid->editMenu->get_visible());
  EXPECT_TRUE(grid->selectMenu->get_visible()) << "the select menu keeps its visibility";
  EXPECT_FALSE(grid->returningFromUIClick);
  EXPECT_DOUBLE_EQ(grid->cursor->get_scaleX(), 2);
  EXPECT_DOUBLE_EQ(grid->selectLayer->get_scaleY(), 2);

  // The detached listeners have to come back, so disabling must leave the grid in a state from
  // which enabling can run in full again.
  grid->set_enabled(true);
  EXPECT_EQ(wiring(), (Wiring{true, true, true}));
}

// The level hooks own only the surface's listeners. The stage's and the select layer's stay on
// across an unload, since they do not belong to the level that goes away.
TEST_F(GridEnableTest, LevelHooksMoveTheSurfaceListenersWithTheLevel) {
  grid->onLevelUnload();
  EXPECT_EQ(wiring(), (Wiring{true, true, false}));
  grid->onLevelLoad();
  EXPECT_EQ(wiring(), (Wiring{true, true, true}));

  // Unloading in build mode puts the world back at scale 1.
  world->set_scaleX(0.5);
  world->set_scaleY(0.5);
  grid->onLevelUnload();
  EXPECT_DOUBLE_EQ(world->get_scaleX(), 1);
  EXPECT_DOUBLE_EQ(grid->cursor->get_scaleY(), 1);

  // In play mode only the listeners go.
  grid->onLevelLoad();
  // The mode changes only after onLevelLoad() has put the surface listeners back. Otherwise the
  // unload below would find nothing to detach and the wiring check would prove nothing.
  RunState::mode = RunState::PLAY_MODE;
  world->set_scaleX(0.5);
  grid->onLevelUnload();
  EXPECT_EQ(wiring(), (Wiring{true, true, false}));
  EXPECT_DOUBLE_EQ(world->get_scaleX(), 0.5);
}

TEST_F(GridEnableTest, WithoutALevelTheHooksTraceAndSkip) {
  // Disabled first because setting true on an enabled grid returns early. Only a real change from
  // false to true reaches the code that looks for a level surface.
  grid->set_enabled(false);
  world->set_level(nullptr);
  ASSERT_FALSE(world->get_level());
  trace.clear();
  grid->set_enabled(true);
  EXPECT_TRUE(grid->get_enabled());
  EXPECT_TRUE(trace.contains("no level render surface to edit on - skipping its pointer listeners"));
  EXPECT_TRUE(app_->stage()->hasEventListener(MouseEvent::MOUSE_WHEEL)) << "the stage's listeners need no level";
  trace.clear();
  grid->onLevelLoad();
  grid->onLevelUnload();
  // One message from each hook: loading and unloading both look for the surface and both go on
  // without it.
  EXPECT_EQ(countOf(trace, "no level render surface to edit on - skipping its pointer listeners"), 2u);
  Rectangle area(0, 0, 10, 5);
  EXPECT_EQ(grid->set_scrollArea(&area), &area);
  EXPECT_TRUE(trace.contains("no level to show the scroll area over"));
  // The setter hands back its argument even when it refuses it, so the return value does not tell
  // whether the layer was stored. The getter on the next line does.
  EXPECT_EQ(Grid::set_editingLayer(Grid::LAYER_BG), Grid::LAYER_BG);
  EXPECT_EQ(Grid::get_editingLayer(), Grid::LAYER_FG) << "nothing to fade: not stored";
}

// A bare toolbar has no buttons, so the test creates the three it looks at and registers the bar
// through the reference that Grid::toolbar() returns. The lock and editLevel() reach the bar
// through that registration.
TEST_F(GridTest, ModalLockAndLevelEditingReachAnAttachedToolbar) {
  auto bar = std::make_shared<ui::Toolbar>();
  grid->addChild(bar);
  Grid::toolbar() = bar;
  bar->playBtn = ui::IconButton::create(bar, ui::IconButton::Picture{});
  bar->libraryBtn = ui::IconButton::create(bar, ui::IconButton::Picture{});
  bar->levelsBtn = ui::IconButton::create(bar, ui::IconButton::Picture{});
  grid->set_modalLock(true);
  EXPECT_TRUE(grid->get_modalLock());
  EXPECT_FALSE(bar->get_enabled());
  EXPECT_FALSE(bar->levelsBtn->get_enabled());
  grid->set_modalLock(false);
  EXPECT_TRUE(bar->levelsBtn->get_enabled());

  // Unlike the modal lock, which disabled levelsBtn above, switching level editing off leaves that
  // button on. The user needs it to pick another level.
  grid->editLevel(false);
  EXPECT_FALSE(grid->editing);
  EXPECT_FALSE(grid->cursor->get_visible());
  EXPECT_FALSE(bar->libraryBtn->get_enabled());
  EXPECT_TRUE(bar->levelsBtn->get_enabled()) << "Game Levels stays usable";
}

// --- editing layers ---

class GridLayerTest : public GridTest {
 protected:
  // The assertions guard the indexing in alphas(), which reads sprite layers 0 to 2 unchecked. A
  // fatal failure in SetUp() keeps the test body from running.
  void SetUp() override {
    GridTest::SetUp();
    surface = std::dynamic_pointer_cast<render::TileRenderSurface>(level->renderSurface);
    ASSERT_TRUE(surface);
    ASSERT_EQ(surface->spriteLayers.size(), 3u);
  }
  // The fade's 0.2 s, and then some.
  void fade() { frames(20); }
  // The order matches the tables in the tests: sprite layers 0, 1 and 2, then the level's
  // interface layer, which belongs to the level and not to the surface.
  std::vector<double> alphas() const {
    return {surface->spriteLayers[0]->get_alpha(), surface->spriteLayers[1]->get_alpha(),
            surface->spriteLayers[2]->get_alpha(), level->uiLayer->get_alpha()};
  }
  std::shared_ptr<render::TileRenderSurface> surface;
};

// Runs the layers one after another on the same grid, so each case fades from where the last one
// ended. LAYER_FG, for example, has to bring sprite layer 1 from 0.2 back up to 1.0, not just dim
// the others.
TEST_F(GridLayerTest, EachLayerFadesTheOthersAndTakesThePointer) {
  auto bar = std::make_shared<ui::Toolbar>();
  grid->addChild(bar);
  Grid::toolbar() = bar;
  bar->addHints();
  ASSERT_TRUE(bar->uiLayerHint);
  struct Case {
    std::int32_t layer;
    std::vector<double> alphas;  // sprite layers 0 to 2, then the level's interface layer
    std::size_t pointerLayer;
    std::shared_ptr<bitmapFont::BitmapTextField> hint;
  };
  // Built after addHints(), because the table copies the hint pointers and they would be null
  // before it. A layer outside the known three is accepted and stored: 5 takes the interface's
  // alphas and pointer layer but the game layer's hint.
  const Case cases[] = {
      {Grid::LAYER_BG, {0.5, 0.2, 0.2, 0.1}, 0, bar->bgLayerHint},
      {Grid::LAYER_FG, {0.5, 1.0, 0.4, 0.2}, 1, bar->fgLayerHint},
      {Grid::LAYER_UI, {0.5, 1.0, 1.0, 1.0}, 2, bar->uiLayerHint},
      {5, {0.5, 1.0, 1.0, 1.0}, 2, bar->fgLayerHint},  // faded as the interface, hinted as the game layer
  };
  // A value that no fade aims for. Were layer 0 faded along with the others, its 0.5 would turn
  // into another number in one of the cases.
  surface->spriteLayers[0]->set_alpha(0.5);  // never faded
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layer);
    EXPECT_EQ(Grid::set_editingLayer(c.layer), c.layer);
    EXPECT_EQ(Grid::get_editingLayer(), c.layer);
    fade();
    const auto got = alphas();
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.alphas[i], 1e-9) << i;
    // Exactly one sprite layer takes the pointer. Both flags have to agree, since a layer with
    // only mouseEnabled off could still pass clicks to its children.
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(surface->spriteLayers[i]->get_mouseEnabled(), i == c.pointerLayer) << i;
      EXPECT_EQ(surface->spriteLayers[i]->get_mouseChildren(), i == c.pointerLayer) << i;
    }
    for (const auto& hint : {bar->bgLayerHint, bar->fgLayerHint, bar->uiLayerHint})
      EXPECT_EQ(hint->get_visible(), hint == c.hint);
  }
  EXPECT_TRUE(trace.contains("set editing layer:5"));
}

TEST_F(GridLayerTest, TheHintFadesInAndFiveSecondsLaterOut) {
  auto bar = std::make_shared<ui::Toolbar>();
  grid->addChild(bar);
  Grid::toolbar() = bar;
  bar->addHints();
  const double fps = app_->stage()->get_frameRate();
  Grid::set_editingLayer(Grid::LAYER_BG);
  EXPECT_TRUE(bar->bgLayerHint->fading());
  // At 4.5 s the fade-in is over and the fade-out has not begun; 0.6 s more makes 5.1 s, just past
  // the five-second wait. At 60 frames a second that would be 270 frames and then 36. The cast
  // drops a part frame.
  frames(static_cast<int>(fps * 4.5));
  EXPECT_FALSE(bar->bgLayerHint->fading());
  frames(static_cast<int>(fps * 0.6));
  EXPECT_TRUE(bar->bgLayerHint->fading());
}

// The check for play mode comes when the fade ends, not when it starts. The first fade ends in
// build mode and keeps its values; the second ends after play has begun, which puts sprite layer 1
// and the interface layer back to 1.0.
TEST_F(GridLayerTest, AFadeFinishedInTheEditorStaysOneOvertakenByPlayIsUndone) {
  Grid::set_editingLayer(Grid::LAYER_BG);
  fade();
  EXPECT_EQ(alphas(), (std::vector<double>{1.0, 0.2, 0.2, 0.1}));

  // Setting the layer it already has still starts a new fade. That is what gives the switch to
  // play mode something to overtake, although the alphas are already at their targets.
  Grid::set_editingLayer(Grid::LAYER_BG);
  RunState::mode = RunState::PLAY_MODE;  // play begins before the fade ends
  fade();
  EXPECT_EQ(alphas(), (std::vector<double>{1.0, 1.0, 0.2, 1.0})) << "sprite layer 2 keeps its fade";
}

TEST_F(GridLayerTest, WithoutSpriteLayersNothingIsStoredOrFaded) {
  fade();  // the fixture's enabling re-applied the layer
  surface->set_spriteMode(false);
  surface->spriteLayers.clear();
  EXPECT_EQ(Grid::set_editingLayer(Grid::LAYER_UI), Grid::LAYER_UI);
  EXPECT_EQ(Grid::get_editingLayer(), Grid::LAYER_FG);
  // This holds only because the earlier fade was run to its end at the top of the test. Otherwise
  // its tween could still be active here and hide whether the refused call started one.
  EXPECT_EQ(platform::tween::Tween::isTweening(level->uiLayer), false);
}

// --- scroll area ---

TEST_F(GridTest, ScrollAreaIsConvertedToPixelsAndFittedNeverEnlarged) {
  struct Case {
    Rectangle cells;
    Rectangle pixels;
    double factor;
  };
  // Cells times 32 give pixels: 2, -1, 40, 5 become 64, -32, 1280, 160. A frame wider than 696 or
  // higher than 576 is shrunk by one factor for both axes, 696 / 1280 = 0.54375 or 576 / 640 =
  // 0.9. The first area fits and keeps factor 1, as nothing is enlarged.
  const Case cases[] = {
      {{0, 0, 10, 5}, {0, 0, 320, 160}, 1},
      {{2, -1, 40, 5}, {64, -32, 1280, 160}, 696.0 / 1280},  // 0.54375
      {{0, 0, 10, 20}, {0, 0, 320, 640}, 576.0 / 640},       // 0.9
  };
  // Offsets other than zero, so that the level's position below has to make up for the world's
  // scroll: 10 is taken off in x and 20 added in y.
  world->set_x(10);
  world->set_y(-20);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    // A copy, because set_scrollArea() overwrites the rectangle it is given and the table row is
    // const.
    auto area = c.cells;
    EXPECT_EQ(grid->set_scrollArea(&area), &area);
    EXPECT_EQ(area, c.pixels);
    const auto& frame = grid->scrollDisplay;
    EXPECT_TRUE(frame->get_visible());
    EXPECT_DOUBLE_EQ(frame->get_scaleX(), c.factor);
    EXPECT_DOUBLE_EQ(level->get_scaleY(), c.factor);
    // Centred in 960 by 640 and then moved 64 to the right. A frame 320 wide would land at (960 -
    // 320) / 2 + 64 = 384.
    EXPECT_NEAR(frame->get_x(), (960 - frame->get_width()) / 2 + 64, 1e-9);
    EXPECT_NEAR(frame->get_y(), (640 - frame->get_height()) / 2, 1e-9);
    // The area's origin is added as an absolute value times the factor. In the second case that is
    // 64 * 0.54375 = 34.8 in x and, for -32, 17.4 in y.
    EXPECT_NEAR(level->get_x(), frame->get_x() - 10 + std::abs(c.pixels.x) * c.factor, 1e-9);
    EXPECT_NEAR(level->get_y(), frame->get_y() + 20 + std::abs(c.pixels.y) * c.factor, 1e-9);
  }

  // The caller's rectangle is converted in place each time.
  Rectangle area(1, 1, 2, 2);
  // Passing the same rectangle twice multiplies it twice: 1 becomes 32 and then 1024, 2 becomes 64
  // and then 2048. A caller that keeps its area in cells has to pass a fresh copy each time.
  grid->set_scrollArea(&area);
  grid->set_scrollArea(&area);
  EXPECT_EQ(area, Rectangle(1024, 1024, 2048, 2048));

  // Numbers no frame can be drawn with are refused as they came.
  Rectangle huge(0, 0, 1e308, 5);
  grid->set_scrollArea(&huge);
  EXPECT_EQ(huge, Rectangle(0, 0, 1e308, 5));
  EXPECT_TRUE(trace.contains("scroll area out of range - not shown"));

  // Null ends the display: the frame is hidden and the level returns to 0, 0 at scale 1. The world
  // is still at 10, -20 here, and this path does not compensate for it.
  EXPECT_EQ(grid->set_scrollArea(nullptr), nullptr);
  EXPECT_FALSE(grid->scrollDisplay->get_visible());
  EXPECT_DOUBLE_EQ(grid->scrollDisplay->get_scaleX(), 1);
  EXPECT_EQ(level->get_x(), 0) << "even with the world scrolled";
  EXPECT_EQ(level->get_y(), 0);
  EXPECT_DOUBLE_EQ(level->get_scaleX(), 1);
}

// --- placement indicators ---

class GridIndicatorTest : public GridTest {
 protected:
  // The indicators are drawn only for a selection of exactly one entry, so the fixture selects its
  // entity before each test.
  void SetUp() override {
    GridTest::SetUp();
    entity = place(makeClass(1), 5, 2, 3);
    grid->selectedList = {entity};
  }
  // Where the entity's origin lies on the grid.
  platform::geom::Point origin() const {
    const auto o = entity->get_fastOrigin();
    // Goes up to stage coordinates and down into the grid's, so the world's scale and scroll are
    // part of the result and it can be compared with an indicator's position.
    return grid->globalToLocal(entity->imageWrapper->get_parent()->localToGlobal({o.x, o.y}));
  }
  // What is drawn, without strokes, in the grid's coordinates.
  Rectangle drawn(const std::shared_ptr<platform::display::Sprite>& indicator) const { return indicator->getRect(grid.get()); }
  std::shared_ptr<core::Entity> entity;
};

TEST_F(GridIndicatorTest, ProximityIsADiscOrSquareOfTheRadiusAtTheWorldsScale) {
  ASSERT_TRUE(grid->proximityDisplay);
  const auto& pd = grid->proximityDisplay;
  struct Case {
    double worldScale;
    std::int32_t shape, size;
    double half;  // half the side of what is drawn
  };
  // The size is half the side for the disc and the square alike, multiplied by the world's scale:
  // 64 * 2 = 128 in the second case, and a square of size 10 is 20 wide.
  for (const auto& c : {Case{1, 0, 64, 64}, Case{2, 0, 64, 128}, Case{1, 1, 10, 10}}) {
    SCOPED_TRACE(c.half);
    world->set_scaleX(c.worldScale);
    world->set_scaleY(c.worldScale);
    Grid::set_proximityShape(c.shape);
    EXPECT_EQ(Grid::set_proximitySize(c.size), c.size);
    EXPECT_TRUE(pd->get_visible());
    const auto at = origin();
    EXPECT_NEAR(pd->get_x(), at.x, 1e-9);
    EXPECT_NEAR(pd->get_y(), at.y, 1e-9);
    const auto r = drawn(pd);
    EXPECT_NEAR(r.x, at.x - c.half, 1e-6);
    EXPECT_NEAR(r.y, at.y - c.half, 1e-6);
    EXPECT_NEAR(r.width, 2 * c.half, 1e-6);
    EXPECT_NEAR(r.height, 2 * c.half, 1e-6);
  }

  Grid::set_proximitySize(0);
  EXPECT_FALSE(pd->get_visible());
  // The size goes back to 64 so that the next hiding can only come from the empty selection and
  // not from a size of 0.
  Grid::set_proximitySize(64);
  grid->selectedList.clear();
  trace.clear();
  // Setting the shape redraws just as setting the size does, so this call alone notices that
  // nothing is selected.
  Grid::set_proximityShape(0);
  EXPECT_FALSE(pd->get_visible());
  EXPECT_TRUE(trace.contains("no single entity selected - cannot render prox"));

  // Outside build mode any redraw hides it, silently.
  grid->selectedList = {entity};
  Grid::set_proximitySize(64);
  RunState::mode = RunState::PLAY_MODE;
  trace.clear();
  Grid::drawProximity();
  EXPECT_FALSE(pd->get_visible());
  EXPECT_TRUE(trace.messages().empty());

  // A released entity leaves the disc as it was.
  RunState::mode = RunState::BUILD_MODE;
  // Shows the disc again after play mode hid it. Only then does a visible disc further down mean
  // that the failed redraws left it alone.
  Grid::drawProximity();
  // Taken out of the level and released while selectedList still points to it, which is how a
  // stale selection reaches the drawing code.
  level->removeEntity(entity);
  entity->cleanup();
  Grid::drawProximity();
  EXPECT_TRUE(trace.contains("Error! found selected entity that has been Cleaned!"));
  EXPECT_TRUE(pd->get_visible());
  // So does an empty entry, and the ray is not drawn from either.
  for (const auto& entry : {entity, std::shared_ptr<core::Entity>()}) {
    grid->selectedList = {entry};
    trace.clear();
    Grid::drawProximity();
    Grid::rayCastIndicator(100, 0);
    // One message from each of the two calls above. They treat a released entity and a null entry
    // alike, and return before changing their displays.
    EXPECT_EQ(countOf(trace, "Error! found selected entity that has been Cleaned!"), 2u);
    EXPECT_TRUE(pd->get_visible());
    EXPECT_FALSE(grid->raycastDisplay->get_visible());
  }
}

TEST_F(GridIndicatorTest, RayPointsAlongItsAngleAndPulsesWhileShown) {
  ASSERT_TRUE(grid->raycastDisplay);
  const auto& rd = grid->raycastDisplay;
  world->set_scaleX(0.5);
  world->set_scaleY(0.5);
  // An angle of 90 points down, because y grows downwards on the screen. The length follows the
  // world's scale, 100 * 0.5 = 50, and the ray's drawn width is 0.
  Grid::rayCastIndicator(100, 90);
  EXPECT_TRUE(rd->get_visible());
  EXPECT_DOUBLE_EQ(rd->get_rotation(), 90);
  const auto at = origin();
  const auto r = drawn(rd);
  EXPECT_NEAR(r.x, at.x, 1e-6);
  EXPECT_NEAR(r.y, at.y, 1e-6);
  EXPECT_NEAR(r.height, 50, 1e-6) << "50 pixels down the screen";
  EXPECT_NEAR(r.width, 0, 1e-6);

  EXPECT_TRUE(grid->hasEventListener(platform::events::Event::ENTER_FRAME));
  // (sin(frame / 6) + 1) / 2 + 0.4 of the logic frame, the top of the swing held at full opacity.
  for (const std::int32_t frame : {0, -9, 47}) {
    game::World::frame = frame;
    frames(1);
    // Reads World::frame after the frame has run, so the expected value uses the count as it then
    // stands.
    const double want = std::min(1.0, (std::sin(game::World::frame / 6.0) + 1) / 2 + 0.4);
    EXPECT_NEAR(rd->get_alpha(), want, 1e-9) << frame;
  }

  // A length of 0 is the way to switch the ray off. It must remove the frame listener too, or the
  // pulse would go on running for a hidden display.
  Grid::rayCastIndicator(0, 0);
  EXPECT_FALSE(rd->get_visible());
  EXPECT_FALSE(grid->hasEventListener(platform::events::Event::ENTER_FRAME));

  // Without a single selection: hidden, traced, no pulse; in play mode it still draws.
  Grid::rayCastIndicator(100, 0);
  // The ray is showing and pulsing at this point. The same entity listed twice makes two entries,
  // and the entries are what counts for a single selection.
  grid->selectedList.push_back(entity);
  Grid::rayCastIndicator(100, 0);
  EXPECT_FALSE(rd->get_visible());
  EXPECT_TRUE(trace.contains("no single entity selected - cannot render raycast"));
  EXPECT_FALSE(grid->hasEventListener(platform::events::Event::ENTER_FRAME));
  grid->selectedList = {entity};
  RunState::mode = RunState::PLAY_MODE;
  Grid::rayCastIndicator(100, 0);
  EXPECT_TRUE(rd->get_visible());
}

// The blocks are created and cleaned up without ever being run, so what changes in the grid comes
// from the clean-up alone. Both indicators are switched on first, as hiding them would otherwise
// prove nothing.
TEST_F(GridIndicatorTest, BlocksOfTheRunningGameReachTheEditorThroughItsHooks) {
  const auto cls = entity->entityClass;
  // A ray-cast block's clean-up hides the ray and stops its pulse; a proximity block's hides the disc.
  Grid::rayCastIndicator(100, 0);
  Grid::set_proximitySize(64);
  ASSERT_TRUE(grid->raycastDisplay->get_visible());
  ASSERT_TRUE(grid->proximityDisplay->get_visible());
  for (const char* path : {"logic.components.RayCast", "logic.triggers.Proximity"}) {
    auto block = logic::Node::create(path, cls, Dynamic::object());
    ASSERT_TRUE(block) << path;
    block->cleanup();
  }
  EXPECT_FALSE(grid->raycastDisplay->get_visible());
  EXPECT_FALSE(grid->hasEventListener(platform::events::Event::ENTER_FRAME));
  EXPECT_FALSE(grid->proximityDisplay->get_visible());
  // The stored size is cleared along with the display, so a later redraw does not bring the disc
  // back.
  EXPECT_EQ(Grid::get_proximitySize(), 0);

  trace.clear();
  ASSERT_TRUE(logic::Node::create("logic.hud.Alert", cls, Dynamic::object()));
  EXPECT_EQ(countOf(trace, "flashui"), 1u);
}

}  // namespace
