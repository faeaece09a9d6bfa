// Tools, the placement cursor, the scale handle, and pointer gestures on the level: world drag, zoom, clicks.
#include <SDL.h>

#include <cmath>
#include <functional>
#include <tuple>

#include "editor/level/EntityWindow.hpp"
#include "editor/level/GridFixture.hpp"
#include "editor/shell/Toolbar.hpp"
#include "editor/shell/Tutorial.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Shape.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/net/URLVariables.hpp"
#include "platform/system/Num.hpp"
#include "support/TestPageBridge.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/VBox.hpp"
#include "widgets/components/WheelMenu.hpp"

namespace {

using platform::geom::Point;

class GridInputTest : public gridtest::GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    // The fixture centres the world on the stage; these tests place it where each needs it.
    world->set_x(0);
    world->set_y(0);
    core::Perms::initialized = true;  // with the fixture's save rights: a scale drag saves
  }

  bool createMenuShown() const { return grid->createMenu && grid->createMenu->get_visible(); }
  bool editMenuShown() const { return grid->editMenu && grid->editMenu->get_visible(); }

  // One wheel notch at the pointer: up positive.
  void wheel(int delta) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = delta;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    app_->handleEvent(e);
  }

  // Press and release in one-pixel steps along x, then along y, so the gesture crosses every distance.
  void gesture(int x0, int y0, int dx, int dy) {
    pointer->moveTo(x0, y0);
    pointer->press();
    for (int i = 1; i <= std::abs(dx); ++i) pointer->moveTo(x0 + (dx > 0 ? i : -i), y0);
    for (int i = 1; i <= std::abs(dy); ++i) pointer->moveTo(x0 + dx, y0 + (dy > 0 ? i : -i));
    pointer->release();
  }

  // The tool as the toolbar chooses it, its own release already past.
  void useTool(EditingTool tool) {
    grid->selectTool(tool);
    grid->returningFromUIClick = false;
  }

  int traced(const std::string& message) const {
    int n = 0;
    for (const auto& m : trace.messages()) n += m.find(message) != std::string::npos;
    return n;
  }

  // The "entity[scale_x]" that the entity's "update" sent, once it arrived (empty when none did).
  std::string savedScaleX(std::int32_t id) {
    const std::string path = "/entity/update/" + std::to_string(id);
    std::string query;
    nettest::pumpUntil([&] {
      for (const auto& r : http.requests())
        if (r.path.ends_with(path)) query = r.target.substr(r.target.find('?') + 1);
      return !query.empty();
    });
    return platform::net::URLVariables(query).get("entity[scale_x]").value_or("");
  }

  void setWorldScale(double s) {
    world->set_scaleX(s);
    world->set_scaleY(s);
  }
};

// The pointer and hand tools on empty space, by distance: a release at most 20 pixels away is a click (the pointer
// tool's opens the create menu, the hand's nothing), one further away ends a drag of the world.
TEST_F(GridInputTest, GestureDistanceDecidesClickOrDrag) {
  struct Case {
    EditingTool tool;
    int dx, dy;
    bool menu;
    bool worldMoved;
    std::int32_t dragOffsetX;
  };
  const Case cases[] = {
      {EditingTool::Pointer, 15, 0, true, false, 0},  {EditingTool::Pointer, 20, 0, true, false, 0},
      {EditingTool::Pointer, 25, 0, false, true, 25}, {EditingTool::Pointer, 12, 16, true, false, 0},
      {EditingTool::Pointer, 0, -30, false, true, 0}, {EditingTool::Move, 20, 0, false, false, 0},
      {EditingTool::Move, 25, 0, false, true, 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(toString(c.tool)) + " " + std::to_string(c.dx) + "," + std::to_string(c.dy));
    useTool(c.tool);
    grid->createMenu->hide();
    world->set_x(0);
    world->set_y(0);
    grid->dragOffsetX = 0;
    trace.clear();
    gesture(300, 300, c.dx, c.dy);
    EXPECT_EQ(trace.contains("we dragged far enough, start moving world"), c.worldMoved);
    EXPECT_EQ(createMenuShown(), c.menu);
    EXPECT_EQ(world->get_x() != 0 || world->get_y() != 0, c.worldMoved);
    EXPECT_EQ(grid->dragOffsetX, c.dragOffsetX);
    EXPECT_FALSE(grid->worldDragging);
    EXPECT_FALSE(grid->worldStartDragPos);
  }
}

// Gestures that the grid must ignore: no world drag, no menu, no offset; an open window only gets its opacity back.
TEST_F(GridInputTest, BlockedGesturesLeaveTheLevelAlone) {
  auto window = std::make_shared<platform::display::Sprite>();
  struct Case {
    const char* name;
    std::function<void()> block, unblock;
  };
  const Case cases[] = {
      {"not editing", [&] { grid->editLevel(false); }, [&] { grid->editLevel(true); }},
      {"modal lock", [&] { grid->set_modalLock(true); }, [&] { grid->set_modalLock(false); }},
      {"window", [&] { window->set_alpha(0.5); grid->currentWindow = window; }, [&] { grid->currentWindow = nullptr; }},
      {"no level", [&] { world->set_level(nullptr); }, [] {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.block();
    trace.clear();
    const double x0 = world->get_x();
    gesture(300, 300, 30, 0);
    EXPECT_FALSE(createMenuShown());
    EXPECT_EQ(world->get_x(), x0);
    EXPECT_EQ(grid->dragOffsetX, 0);
    EXPECT_FALSE(grid->worldStartDragPos);
    c.unblock();
  }
  EXPECT_EQ(window->get_alpha(), 1);
  EXPECT_TRUE(trace.contains("no level loaded"));
}

TEST_F(GridInputTest, ZoomClickNeedsLessThanTheThreshold) {
  grid->currentTool = EditingTool::Zoom;
  setWorldScale(2);
  gesture(300, 300, 20, 0);  // a drag of 0.2 along x, not a click
  EXPECT_DOUBLE_EQ(world->get_scaleX(), 2.2);
  gesture(300, 300, 19, 0);
  EXPECT_DOUBLE_EQ(world->get_scaleX(), 1);
  EXPECT_DOUBLE_EQ(grid->cursor->get_scaleX(), 1);
}

TEST_F(GridInputTest, AnEntityDragIsArmedOnAPressWithOneSelected) {
  auto e = place(makeClass(1), 5, 12, 9);
  grid->selectedList = {e};
  pointer->moveTo(400, 300);
  pointer->press();
  ASSERT_TRUE(grid->tileStartDragPos);
  EXPECT_EQ(grid->tileStartDragPos->x, 400);
  EXPECT_EQ(grid->tileStartDragPos->y, 300);
  EXPECT_FALSE(grid->worldStartDragPos);
  pointer->release();
  EXPECT_FALSE(grid->tileStartDragPos);
}

// A selection that is not where the press is (one left over from before a window or live play, or set
// without the pointer) is let go: the press starts a world drag, and the drag moves no entity.
TEST_F(GridInputTest, APressAwayFromTheSelectedEntityNeverMovesIt) {
  auto e = place(makeClass(1), 5, 2, 3);
  grid->selectedList = {e};
  gesture(400, 300, 64, 0);
  EXPECT_TRUE(grid->selectedList.empty());
  EXPECT_EQ(level->cellContents(2, 3), e);
  EXPECT_FALSE(trace.contains("we are dragging an object"));
  EXPECT_TRUE(trace.contains("we dragged far enough, start moving world"));
  EXPECT_EQ(grid->dragOffsetX, 64);
  settle();
  EXPECT_TRUE(entityRequests().empty());
}

// Zoom drags from scale 1, by the path of the pointer: the first move picks the axis, the other one then
// changes nothing.
TEST_F(GridInputTest, ZoomDragFollowsTheFirstAxisWithinBounds) {
  struct Case {
    int dx, dy;  // first leg, then the second, each in one-pixel steps
    int dx2, dy2;
    double scale;
  };
  const Case cases[] = {
      {50, 0, 0, 0, 1.5}, {0, -200, 0, 0, 3}, {0, -300, 0, 0, 4}, {0, 200, 0, 0, 0.25},
      {50, 0, 0, -100, 1.5}, {-30, 0, 0, 0, 0.7},
  };
  grid->currentTool = EditingTool::Zoom;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy) + " then " + std::to_string(c.dx2) + "," +
                 std::to_string(c.dy2));
    setWorldScale(1);
    world->set_x(0);
    world->set_y(0);
    pointer->moveTo(400, 400);
    pointer->press();
    int x = 400, y = 400;
    for (const auto& [lx, ly] : {std::pair{c.dx, c.dy}, std::pair{c.dx2, c.dy2}}) {
      for (int i = 0; i < std::abs(lx); ++i) pointer->moveTo(x += lx > 0 ? 1 : -1, y);
      for (int i = 0; i < std::abs(ly); ++i) pointer->moveTo(x, y += ly > 0 ? 1 : -1);
    }
    pointer->release();
    EXPECT_NEAR(world->get_scaleX(), c.scale, 1e-9);
    EXPECT_NEAR(world->get_scaleY(), c.scale, 1e-9);
    EXPECT_NEAR(grid->cursor->get_scaleX(), c.scale, 1e-9);
    // About the stage centre: the point under (480, 320) stays there.
    EXPECT_NEAR(world->get_x(), 480 - 480 * c.scale, 1e-6);
    EXPECT_NEAR(world->get_y(), 320 - 320 * c.scale, 1e-6);
  }
}

TEST_F(GridInputTest, WheelStepsZoomAboutTheCentreDownToAQuarter) {
  pointer->moveTo(100, 100);
  wheel(1);
  EXPECT_NEAR(world->get_scaleX(), 1.06, 1e-12);
  EXPECT_NEAR(world->get_x(), 480 - 480 * 1.06, 1e-9);
  EXPECT_NEAR(grid->cursor->get_scaleY(), 1.06, 1e-12);
  setWorldScale(1);
  world->set_x(0);
  wheel(-1);
  EXPECT_NEAR(world->get_scaleX(), 0.94, 1e-12);
  for (int i = 0; i < 40; ++i) wheel(-1);
  EXPECT_DOUBLE_EQ(world->get_scaleX(), 0.25);
  EXPECT_DOUBLE_EQ(world->get_scaleY(), 0.25);
}

TEST_F(GridInputTest, WheelDropsTheSelection) {
  auto cls = makeClass(1);
  grid->selectedList = {place(cls, 5, 1, 1)};
  wheel(1);
  EXPECT_TRUE(grid->selectedList.empty());
}

TEST_F(GridInputTest, ZoomClickReturnsToScaleOneAboutTheCentre) {
  grid->currentTool = EditingTool::Zoom;
  setWorldScale(2);
  world->set_x(100);
  world->set_y(0);
  pointer->click(300, 300);
  EXPECT_DOUBLE_EQ(world->get_x(), 290);
  EXPECT_DOUBLE_EQ(world->get_y(), 320 - 320 / 2.0);
  EXPECT_DOUBLE_EQ(world->get_scaleX(), 1);
  EXPECT_DOUBLE_EQ(world->get_scaleY(), 1);

  // resetZoom does the same wherever the pointer is.
  setWorldScale(4);
  world->set_x(0);
  grid->resetZoom();
  EXPECT_DOUBLE_EQ(world->get_x(), 480 - 480 / 4.0);
  EXPECT_DOUBLE_EQ(world->get_scaleX(), 1);
}

// A tool chosen by a press (a toolbar button picks on "mouseDown") leaves that press's release to the button: it
// only clears the flag. A tool chosen with a key, or once the button is up again, leaves the next press to the level.
TEST_F(GridInputTest, AToolChosenDuringAPressIgnoresItsReleaseOnly) {
  auto button = std::make_shared<platform::display::Sprite>();
  button->get_graphics().beginFill(0x808080);
  button->get_graphics().drawRect(0, 0, 40, 40);
  button->get_graphics().endFill();
  button->set_x(600);
  button->set_y(100);
  app_->stage()->addChild(button);
  button->addEventListener(platform::events::MouseEvent::MOUSE_DOWN,
                           platform::events::Listener([&](platform::events::Event&) { grid->selectTool(EditingTool::Pointer); }));

  pointer->click(620, 120);
  EXPECT_FALSE(grid->returningFromUIClick);
  EXPECT_FALSE(createMenuShown());  // the button's own release, taken by the flag

  grid->selectTool(EditingTool::Pointer);  // a key: no press under way
  EXPECT_FALSE(grid->returningFromUIClick);
  pointer->click(300, 300);
  EXPECT_TRUE(createMenuShown());
}

// A release in the bottom 48 pixels of the stage is the toolbar's, whatever the tool.
TEST_F(GridInputTest, ReleaseInTheToolbarBandOpensNothing) {
  struct Case {
    EditingTool tool;
    int y;
    bool menu;
    double scale;
  };
  const Case cases[] = {
      {EditingTool::Pointer, 593, false, 2}, {EditingTool::Pointer, 592, true, 2},
      {EditingTool::Zoom, 593, false, 2},    {EditingTool::Zoom, 592, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(toString(c.tool)) + " y " + std::to_string(c.y));
    grid->createMenu->hide();
    grid->currentTool = c.tool;
    setWorldScale(2);
    pointer->click(300, c.y);
    EXPECT_EQ(createMenuShown(), c.menu);
    EXPECT_DOUBLE_EQ(world->get_scaleX(), c.scale);
  }
}

TEST_F(GridInputTest, TheRunningTutorialDecidesWhereAClickCreates) {
  auto tutorial = ui::Tutorial::get_instance();
  grid->tutorial = tutorial;
  tutorial->setTarget(ui::Tutorial::WORLD, world);
  tutorial->currentStep = ui::Tutorial::STEP_BG_COLOR;
  tutorial->createNewObject();  // a ring of radius 24 about (16, 304) of the world
  ASSERT_TRUE(tutorial->get_running());
  for (const auto& [x, y, menu] : {std::tuple{300, 300, false}, {40, 304, false}, {20, 310, true}}) {
    grid->createMenu->hide();
    pointer->click(x, y);
    EXPECT_EQ(createMenuShown(), menu) << x << "," << y;
  }
}

// A grid click closes an entity window that asks for it, unless the tutorial runs, and otherwise only makes the
// window opaque again.
TEST_F(GridInputTest, AGridClickClosesTheEntityWindow) {
  struct Case {
    bool closeOnGridClick, tutorialRunning, closed;
  };
  for (const auto& c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
    SCOPED_TRACE(std::to_string(c.closeOnGridClick) + " tutorial " + std::to_string(c.tutorialRunning));
    auto window = ui::EntityWindow::buildCreateWindow(grid, 0, 0);
    window->closeOnGridClick = c.closeOnGridClick;
    window->set_alpha(0.5);
    grid->currentWindow = window;
    grid->tutorial = ui::Tutorial::get_instance();
    grid->tutorial->currentStep = c.tutorialRunning ? ui::Tutorial::STEP_CLONE : 0;
    pointer->click(700, 500);
    EXPECT_EQ(window->get_parent() == nullptr, c.closed);
    EXPECT_EQ(window->get_alpha(), 1);
    EXPECT_FALSE(createMenuShown());
    if (window->get_parent()) window->close();
    grid->currentWindow = nullptr;
  }
}

// With a toolbar attached, pointer moves fade it back except over its band or while "Done Cloning" is down,
// and brighten its tool strip within 150 pixels of the right edge, where it stands.
TEST_F(GridInputTest, PointerMovesFadeTheAttachedToolbar) {
  auto bar = std::make_shared<ui::Toolbar>();
  grid->addChild(bar);
  Grid::toolbar() = bar;
  bar->addTools();
  pointer->moveTo(300, 300);
  EXPECT_DOUBLE_EQ(bar->get_alpha(), 1) << "without the OK button nothing fades";

  bar->okBtn = ui::IconButton::create(bar, std::make_shared<platform::display::BitmapData>(8, 8));
  bar->okBtn->set_toggle(true);
  struct Case {
    int x, y;
    bool okDown;
    double bar, sidebar;
  };
  const int right = RunState::WIDTH;
  const Case cases[] = {{300, 300, false, 0.4, 0.4},          {300, 593, false, 1, 0.4},
                        {300, 592, false, 0.4, 0.4},          {300, 300, true, 1, 0.4},
                        {right - 120, 300, false, 0.4, 0.7},  {right - 149, 300, false, 0.4, 0.41},
                        {right - 150, 300, false, 0.4, 0.4},  {120, 300, false, 0.4, 0.4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + (c.okDown ? " ok down" : ""));
    bar->okBtn->set_selected(c.okDown);
    pointer->moveTo(c.x, c.y);
    EXPECT_NEAR(bar->get_alpha(), c.bar, 1e-9);
    EXPECT_NEAR(bar->sidebar->get_alpha(), c.sidebar, 1e-9);
  }
}

TEST_F(GridInputTest, ClicksOnAnEntityOpenTheEditMenu) {
  auto e = place(makeClass(1), 5, 2, 3);
  grid->selectedList = {e};
  pointer->click(80, 112);
  EXPECT_TRUE(editMenuShown());
  EXPECT_FALSE(createMenuShown());
}

TEST_F(GridInputTest, CursorSnapsToTheCellUnderThePointerInGridCoordinates) {
  struct Case {
    double worldX;
    int pointerX;
    std::int32_t cursorX, cellX;
  };
  const Case cases[] = {
      {0, 40, 32, 1}, {100, 90, 68, 0 - 1}, {100, 140, 132, 1}, {0, 31, 0, 0}, {0, 32, 32, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("world " + std::to_string(c.worldX) + " pointer " + std::to_string(c.pointerX));
    world->set_x(c.worldX);
    pointer->moveTo(c.pointerX, 200);
    EXPECT_EQ(grid->cellX, c.cellX);
    EXPECT_EQ(grid->cellY, 6);
    EXPECT_EQ(grid->cursor->get_x(), c.cursorX);
    EXPECT_EQ(grid->cursor->get_y(), 192);
    EXPECT_EQ(grid->posLabel->get_text(), std::to_string(c.cellX) + "/6");
  }

  // The grid need not sit at the stage's origin.
  world->set_x(0);
  grid->set_x(10);
  pointer->moveTo(40, 200);
  EXPECT_EQ(grid->cursor->get_x(), 22);

  // Over the toolbar's band the cell under the pointer takes no click: its coordinates hide until it leaves.
  ASSERT_TRUE(grid->posLabel->get_visible());
  pointer->moveTo(40, RunState::HEIGHT - 10);
  EXPECT_FALSE(grid->posLabel->get_visible());
  pointer->moveTo(40, RunState::HEIGHT - 60);
  EXPECT_TRUE(grid->posLabel->get_visible());
}

TEST_F(GridInputTest, ADraggedEntitySnapsByItsOriginToTheNearestCell) {
  auto e = place(makeClass(1), 5, 2, 3);
  auto sprite = std::make_shared<platform::display::Sprite>();
  app_->stage()->addChild(sprite);
  grid->draggingTile = Grid::DraggingTile{e, sprite};
  for (const auto& [x, selectX] : {std::pair{47.0, 32}, {48.0, 64}, {-17.0, -32}, {-16.0, 0}}) {
    sprite->set_x(x);
    grid->updateCursorPos();
    EXPECT_EQ(grid->selectX, selectX) << x;
    EXPECT_EQ(grid->cellX, selectX / 32) << x;
  }
  grid->draggingTile.reset();
}

TEST_F(GridInputTest, CursorOutlineIsOneCellInsetByOnePixel) {
  ASSERT_TRUE(grid->bgOn);
  auto r = grid->bgOn->getRect(grid->bgOn.get());
  EXPECT_EQ(r.x, 1);
  EXPECT_EQ(r.y, 1);
  EXPECT_EQ(r.x + r.width, 32);
  EXPECT_EQ(r.y + r.height, 32);
  Grid::set_size(16);
  r = grid->bgOn->getRect(grid->bgOn.get());
  EXPECT_EQ(r.x + r.width, 16);
  EXPECT_FALSE(grid->bgOn->get_visible());
  // Below the label, above nothing else of the cursor.
  EXPECT_EQ(grid->cursor->getChildIndex(grid->bgOn), 0);
}

TEST_F(GridInputTest, OutlineShowsOverEmptyCellsOnly) {
  place(makeClass(1), 5, 2, 3);
  pointer->moveTo(70, 100);  // cell 2/3
  EXPECT_FALSE(grid->bgOn->get_visible());
  pointer->moveTo(110, 100);
  EXPECT_TRUE(grid->bgOn->get_visible());
}

TEST_F(GridInputTest, AnOpenWheelMenuFreezesTheCursor) {
  pointer->click(300, 300);
  ASSERT_TRUE(createMenuShown());
  const auto x = grid->cursor->get_x();
  pointer->moveTo(500, 300);
  EXPECT_EQ(grid->cursor->get_x(), x);
  grid->updateCursorPos();
  EXPECT_EQ(grid->cursor->get_x(), x);
}

TEST_F(GridInputTest, ToolsSetThePageCursorAndThePlacementCursor) {
  auto page = pagetest::TestPageBridge::install();
  struct Case {
    EditingTool tool;
    const char* name;  // none: null
    bool placement;
  };
  const Case cases[] = {{EditingTool::Move, "hand", false},
                        {EditingTool::Select, "select", false},
                        {EditingTool::Zoom, "zoom", false},
                        {EditingTool::Pointer, nullptr, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(toString(c.tool));
    page->calls.clear();
    trace.clear();
    grid->selectTool(c.tool);
    EXPECT_TRUE(trace.contains(std::string("select new tool:") + toString(c.tool)));
    EXPECT_EQ(grid->currentTool, c.tool);
    EXPECT_EQ(grid->cursor->get_visible(), c.placement);
    ASSERT_EQ(page->calls.size(), 1u);
    EXPECT_EQ(page->calls[0].name, "setCursor");
    ASSERT_EQ(page->calls[0].args.size(), 1u);
    if (c.name) {
      EXPECT_EQ(page->calls[0].args[0].toText(), c.name);
    } else {
      EXPECT_TRUE(page->calls[0].args[0].isNull());
    }
  }
}

TEST_F(GridInputTest, ToolChoiceIsRefusedWhileAWindowIsOpen) {
  auto cls = makeClass(1);
  for (int lockOrWindow = 0; lockOrWindow < 2; ++lockOrWindow) {
    if (lockOrWindow == 0) grid->set_modalLock(true);
    if (lockOrWindow == 1) grid->currentWindow = std::make_shared<platform::display::Sprite>();
    grid->selectedList = {place(cls, 5 + lockOrWindow, 1, lockOrWindow)};
    trace.clear();
    grid->selectTool(EditingTool::Move);
    EXPECT_TRUE(trace.contains("ignore tool select while window is open"));
    EXPECT_EQ(grid->currentTool, EditingTool::Pointer);
    EXPECT_EQ(grid->selectedList.size(), 1u);
    EXPECT_FALSE(grid->returningFromUIClick);
    grid->set_modalLock(false);
    grid->currentWindow = nullptr;
  }
}

TEST_F(GridInputTest, CursorPiecesLieBelowTheCursor) {
  ASSERT_TRUE(grid->proximityDisplay && grid->raycastDisplay && grid->scaleHandle);
  EXPECT_DOUBLE_EQ(grid->proximityDisplay->get_alpha(), 0.3);
  EXPECT_DOUBLE_EQ(grid->raycastDisplay->get_alpha(), 0.8);
  EXPECT_FALSE(grid->raycastDisplay->get_visible());
  EXPECT_FALSE(grid->scaleHandle->get_visible());
  const auto handle = grid->scaleHandle->getRect(grid->scaleHandle.get());
  EXPECT_EQ(handle.width, 12);
  EXPECT_EQ(handle.height, 12);
  EXPECT_LT(grid->getChildIndex(grid->scaleHandle), grid->getChildIndex(grid->cursor));
  // Rebuilding keeps the pieces it made once.
  const auto handleBefore = grid->scaleHandle;
  grid->buildCursor();
  EXPECT_EQ(grid->scaleHandle, handleBefore);
}

TEST_F(GridInputTest, CloneCursorShowsTheClassPicture) {
  auto cls = makeClass(1);
  cls->get_image()->set_x(4);
  grid->set_clone(cls);
  ASSERT_TRUE(grid->cursorChild);
  EXPECT_EQ(grid->cursorChild->get_parent(), grid->cursor);
  ASSERT_EQ(grid->cursorChild->get_numChildren(), 1);
  auto bitmap = std::dynamic_pointer_cast<platform::display::Bitmap>(grid->cursorChild->getChildAt(0));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->get_bitmapData(), cls->get_image()->get_bitmapData());
  EXPECT_TRUE(trace.contains("CLONE CURSOR - X:4 Y:0"));
  grid->set_clone(nullptr);
  EXPECT_FALSE(grid->cursorChild);
  EXPECT_EQ(grid->cursor->get_numChildren(), 2);  // outline and label
}

// Scale drags on the handle of a 32 x 32 picture at scale 1, by how far the pointer moves from the press.
TEST_F(GridInputTest, ScaleHandleResizesSymmetricallyAndSnapsToCells) {
  struct Case {
    int dx;
    double sx;
  };
  const Case cases[] = {{20, 2.25}, {17, 2}, {-100, 0.1}, {-10, 0.375}, {29, 2.8125}, {30, 3}};
  auto cls = makeClass(1);
  std::int32_t id = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dx);
    auto e = place(cls, ++id, 2, 3);
    grid->selectedList = {e};
    grid->editMenu->hide();
    grid->positionScaleHandle();
    EXPECT_EQ(grid->scaleHandle->get_x(), 96);
    EXPECT_EQ(grid->scaleHandle->get_y(), 128);
    grid->scaleHandle->set_visible(true);
    gesture(100, 132, c.dx, 0);
    EXPECT_DOUBLE_EQ(e->currentScale.x, c.sx);
    EXPECT_DOUBLE_EQ(e->currentScale.y, 1);
    EXPECT_FALSE(grid->scalePoint);
    EXPECT_FALSE(grid->scaleDirty);
    EXPECT_EQ(savedScaleX(id), platform::system::num::numberToString(c.sx));
    level->removeEntity(e);
  }
}

TEST_F(GridInputTest, AScaleDragOfAnImageUnderAPixelIsRefused) {
  auto e = place(makeClass(1), 5, 2, 3);
  grid->selectedList = {e};
  e->get_image()->set_scaleX(0.02);
  grid->positionScaleHandle();
  grid->scaleHandle->set_visible(true);
  const auto at = grid->scaleHandle->localToGlobal({2, 2});
  gesture(static_cast<int>(at.x), static_cast<int>(at.y), 30, 10);
  EXPECT_TRUE(trace.contains("Error! cannot scale an image under 1 pixel wide or high"));
  EXPECT_FALSE(trace.contains("save updated scale"));
  EXPECT_DOUBLE_EQ(e->currentScale.x, 1);
  EXPECT_DOUBLE_EQ(e->currentScale.y, 1);
  EXPECT_FALSE(grid->scaleDirty);
}

TEST_F(GridInputTest, ScalingNeedsExactlyOneSelected) {
  auto cls = makeClass(1);
  for (std::size_t n : {0u, 2u}) {
    grid->selectedList.clear();
    for (std::size_t i = 0; i < n; ++i) grid->selectedList.push_back(place(cls, 5 + i, 1 + i, 1));
    trace.clear();
    platform::events::MouseEvent press(platform::events::MouseEvent::MOUSE_DOWN);
    grid->onScaleMouseDown(press);
    grid->updateScale();
    grid->positionScaleHandle();
    EXPECT_EQ(traced("Error! no scalable entity selected"), 3) << n;
    EXPECT_FALSE(grid->scalePoint);
  }
}

}  // namespace
