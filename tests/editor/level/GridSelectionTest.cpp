// Hovering, pressing and dragging single entities, the rubber band over cells, and moving the multi-selection
// by whole cells with its "move_list" request.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GridFixture.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/GlowFilter.hpp"
#include "platform/events/Listener.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/net/URLVariables.hpp"
#include "platform/tween/Tween.hpp"
#include "support/TestPageBridge.hpp"
#include "widgets/PopUp.hpp"
#include "widgets/SimpleSprite.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/WheelMenu.hpp"

namespace {

using platform::events::Listener;
using platform::events::MouseEvent;
using platform::geom::Point;
using EntityPtr = std::shared_ptr<core::Entity>;
using EntityList = std::vector<EntityPtr>;
namespace style = com::corvix::components;

// The tests act on the grid in two ways: through the pointer, so that real mouse events reach its
// listeners, or by planting its fields and calling one handler directly. Results are read from the
// selection lists, from the trace, from the HTTP requests and from the parent of an entity's
// picture, which moves between its own wrapper, the select layer and a drag sprite. Nearly every
// handler looks at the tool, the selection and open windows first, so leftover state from one step
// decides what the next one does.
class GridSelectionTest : public gridtest::GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    core::Perms::initialized = true;  // the fixture's save rights count, so a drop's save goes out
    // The level's fade-in over, so the pointer reaches its entities.
    platform::tween::Tween::stop(world->transition, {}, true);
    cls = makeClass(1);
  }

  // The stage point of a picture point of the entity.
  static Point stageOf(const EntityPtr& e, double px = 16, double py = 16) {
    // The arguments are picture coordinates, so the scales of the picture and the world and their
    // positions are already in the result. The defaults are the middle of an unscaled 32 pixel
    // picture.
    return e->get_image()->localToGlobal(Point(px, py));
  }
  // The stage point of a world point.
  Point stageOfWorld(double wx, double wy) const { return world->localToGlobal(Point(wx, wy)); }
  // The pointer takes whole pixels only. Rounding the press point before offsets are added to it
  // keeps the travelled distance exact, which the threshold tests depend on.
  static Point rounded(const Point& p) { return Point(std::lround(p.x), std::lround(p.y)); }
  void moveTo(const Point& p) {
    pointer->moveTo(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
  }

  bool glows(const EntityPtr& e) const {
    // Exactly one filter has to be present, and it has to be a glow in the highlight colour. A
    // second filter stacked on the first therefore counts as not glowing.
    const auto& filters = e->imageWrapper->get_filters();
    if (filters.size() != 1) return false;
    const auto glow = std::dynamic_pointer_cast<platform::display::GlowFilter>(filters[0]);
    return glow && glow->get_color() == static_cast<std::uint32_t>(style::Style::HIGHLIGHT1);
  }
  // A display object has one parent at a time, so a picture lifted into the select layer has left
  // its wrapper, and the wrapper has to get it back when the selection ends.
  bool inSelectLayer(const EntityPtr& e) const { return e->get_image()->get_parent() == grid->selectLayer; }
  bool inWrapper(const EntityPtr& e) const {
    // The wrapper is tested first because a picture without a parent would otherwise compare equal
    // to a missing wrapper.
    return e->imageWrapper && e->get_image()->get_parent() == e->imageWrapper;
  }
  bool traced(const std::string& text) const { return trace.contains(text); }
  std::string traceText() const {
    std::string all;
    for (const auto& m : trace.messages()) all += m + "\n";
    return all;
  }

  // The query of the n-th save of the entity: "update" sends the record as entity[...] fields of its query.
  platform::net::URLVariables savedUpdate(std::size_t n, std::int32_t id) {
    // The search runs anew on each call, since the request list grows while savedUpdate waits.
    auto updates = [&] {
      std::vector<std::string> found;
      for (const auto& r : http.requests())
        if (r.path.find("/entity/update/" + std::to_string(id)) != std::string::npos) found.push_back(r.target);
      return found;
    };
    // n counts from 1. The count is tested again after the wait, so a save that did not come gives
    // empty variables and not an index past the end, and n = 0 is refused because n - 1 would wrap
    // around.
    nettest::pumpUntil([&] { return updates().size() >= n; });
    const auto found = updates();
    if (n == 0 || found.size() < n) return {};
    const auto& target = found[n - 1];
    const auto q = target.find('?');
    return platform::net::URLVariables(q == std::string::npos ? std::string() : target.substr(q + 1));
  }

  // The rubber band from one world point to another, as the pointer input runs it with the select tool.
  void band(double wx0, double wy0, double wx1, double wy1) {
    grid->currentTool = EditingTool::Select;
    const Point start = stageOfWorld(wx0, wy0);
    moveTo(start);
    // The press is planted as a stage point because no button goes down here. It stays set
    // afterwards, so a test can go on with the same band by moving the pointer and calling
    // handleSelect again; resetting it ends the band.
    grid->worldStartDragPos = start;
    grid->handleSelect();
    moveTo(stageOfWorld(wx1, wy1));
    grid->handleSelect();
  }

  std::shared_ptr<core::EntityClass> cls;
};

// --- hovering and pressing ---

TEST_F(GridSelectionTest, HoverSelectsWithTheGlowAndBringsToFrontLeavingUnselects) {
  auto a = place(cls, 11, 2, 2);
  auto b = place(cls, 12, 5, 2);
  ASSERT_EQ(a->imageWrapper->get_parent(), b->imageWrapper->get_parent());
  auto parent = a->imageWrapper->get_parent();
  // The first entity has to start below the second one, or finding it on top after the hover would
  // prove nothing.
  ASSERT_LT(parent->getChildIndex(a->imageWrapper), parent->getChildIndex(b->imageWrapper));

  moveTo(stageOf(a));
  EXPECT_EQ(grid->selectedList, EntityList{a});
  EXPECT_TRUE(glows(a));
  EXPECT_EQ(parent->getChildIndex(a->imageWrapper), parent->get_numChildren() - 1);

  moveTo(stageOfWorld(400, 400));  // empty space
  EXPECT_TRUE(grid->selectedList.empty());
  EXPECT_TRUE(a->imageWrapper->get_filters().empty());
  // Leaving empties the selection but stores it in the previous list, which is where reselect
  // takes it from.
  EXPECT_EQ(grid->prevSelectedList, EntityList{a});
}

TEST_F(GridSelectionTest, AWheelMenuOrWindowOpenRefusesHoverAndLeaving) {
  auto a = place(cls, 11, 2, 2);
  struct Case {
    const char* name;
    std::function<void(Grid&)> open;
  };
  const std::vector<Case> cases = {
      {"create menu", [](Grid& g) { g.createMenu->set_visible(true); }},
      {"edit menu", [](Grid& g) { g.editMenu->set_visible(true); }},
      {"entity window", [](Grid& g) { g.currentWindow = std::make_shared<platform::display::Sprite>(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Everything the last case opened is closed and the selection emptied before the pointer goes
    // back to empty space. Only then does the later move onto the entity cross its border and
    // raise a new mouse over.
    grid->createMenu->set_visible(false);
    grid->editMenu->set_visible(false);
    grid->currentWindow = nullptr;
    grid->selectedList.clear();
    moveTo(stageOfWorld(400, 400));
    // Opened only once the pointer is parked outside, so the refused event is the one from
    // entering the entity.
    c.open(*grid);
    trace.clear();
    moveTo(stageOf(a));
    EXPECT_TRUE(grid->selectedList.empty());
    EXPECT_TRUE(traced("skip entity select - open:true selected:false"));
    EXPECT_TRUE(a->imageWrapper->get_filters().empty());

    // Selected before the window opened: leaving keeps it.
    grid->selectedList = {a};
    moveTo(stageOfWorld(400, 400));
    EXPECT_EQ(grid->selectedList, EntityList{a});
  }
}

TEST_F(GridSelectionTest, WithASelectionHoverChangesNothingAndPressReplacesTheFirstEntry) {
  auto a = place(cls, 11, 2, 2);
  auto b = place(cls, 12, 5, 2);
  // The list is filled by hand while the pointer is elsewhere. This makes the existing selection
  // the sole reason for refusing the hover, as the trace with open:false confirms.
  grid->selectedList = {a};
  moveTo(stageOf(b));
  EXPECT_EQ(grid->selectedList, EntityList{a});
  EXPECT_TRUE(traced("skip entity select - open:false selected:true"));
  EXPECT_TRUE(b->imageWrapper->get_filters().empty());

  // Sent straight to the wrapper, so only the press listener runs. Unlike hovering, a press is not
  // held back by an existing selection and puts its own entity in place of the first entry.
  b->imageWrapper->dispatchEvent(std::make_shared<MouseEvent>(MouseEvent::MOUSE_DOWN));
  EXPECT_EQ(grid->selectedList, EntityList{b});
  EXPECT_TRUE(glows(b));
}

TEST_F(GridSelectionTest, RefusedPicksTraceAndSelectNothing) {
  auto a = place(cls, 11, 2, 2);
  // Two malformed targets for the handlers: one sprite whose child is not a picture, and one with
  // no child at all. Each has its own message, which differs again between hover and press.
  auto strange = std::make_shared<platform::display::Sprite>();
  strange->set_name("strange");
  strange->addChild(std::make_shared<platform::display::Sprite>());
  auto empty = std::make_shared<platform::display::Sprite>();
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::shared_ptr<platform::display::DisplayObject> target;
    const char* type;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"play only", [] { RunState::playOnly = true; }, a->imageWrapper, MouseEvent::MOUSE_OVER,
       "No entity select in playMode..."},
      {"play only press", [] { RunState::playOnly = true; }, a->imageWrapper, MouseEvent::MOUSE_DOWN,
       "No entity select in playMode..."},
      {"not a picture", [] {}, strange, MouseEvent::MOUSE_OVER, "ERROR - got weird type in onEntityMouseOver"},
      {"no child", [] {}, empty, MouseEvent::MOUSE_OVER, "ERROR - null image in onEntityMouseOver"},
      {"press not a picture", [] {}, strange, MouseEvent::MOUSE_DOWN, "ERROR - weird type in onEntityMouseDown:"},
      {"press no child", [] {}, empty, MouseEvent::MOUSE_DOWN, "ERROR null target in onEntityMouseDown"},
      {"other tool", [this] { grid->currentTool = EditingTool::Move; }, a->imageWrapper, MouseEvent::MOUSE_OVER, ""},
  };
  // Straight to the grid's listeners: these objects are outside the level.
  for (const auto& target : {strange, empty}) {
    target->addEventListener(MouseEvent::MOUSE_OVER, Listener::method(grid.get(), &Grid::onEntityMouseOver));
    target->addEventListener(MouseEvent::MOUSE_DOWN, Listener::method(grid.get(), &Grid::onEntityMouseDown));
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The play flag and the tool outlive a case, so both go back to values that allow picking
    // before the case applies its single obstacle.
    RunState::playOnly = false;
    grid->currentTool = EditingTool::Pointer;
    c.setUp();
    trace.clear();
    c.target->dispatchEvent(std::make_shared<MouseEvent>(c.type));
    EXPECT_TRUE(grid->selectedList.empty());
    // An empty expected text marks a case where only the empty selection is checked and no
    // particular message is required.
    if (*c.expected) {
      EXPECT_TRUE(traced(c.expected)) << traceText();
    }
  }
  // The flag is static and would otherwise stay set for tests that run later in the same process.
  RunState::playOnly = false;
}

// --- dragging one entity ---

TEST_F(GridSelectionTest, AnEntityDragStartsAtTheThresholdAndKeepsTheGrabbedPointUnderThePointer) {
  world->set_scaleX(2);
  world->set_scaleY(2);
  auto e = place(cls, 11, 3, 2);
  // At world scale 2 the picture point (5, 7) lies 10 and 14 stage pixels inside a 64 pixel
  // picture. The moves below therefore stay over the entity, and the hover selection that the drag
  // needs is kept.
  const Point press = rounded(stageOf(e, 5, 7));
  moveTo(press);
  ASSERT_EQ(grid->selectedList, EntityList{e});
  // Stands in for the button press: checkForTileDrag measures the pointer's distance from this
  // point.
  grid->tileStartDragPos = press;

  moveTo({press.x + 19, press.y});
  grid->checkForTileDrag();
  EXPECT_FALSE(grid->draggingTile);
  // The straight-line distance counts, not each axis alone: 12² + 16² = 400, whose root is 20. The
  // threshold itself already starts the drag, while 19 did not.
  moveTo({press.x + 12, press.y + 16});  // exactly 20 away
  grid->checkForTileDrag();
  ASSERT_TRUE(grid->draggingTile);
  EXPECT_EQ(grid->draggingTile->entity, e);
  const auto sprite = grid->draggingTile->sprite;
  // The drag sprite hangs on the grid and not in the world, so it has to carry the world's scale
  // itself for the picture to keep its size on the stage.
  EXPECT_EQ(sprite->get_parent(), grid);
  EXPECT_EQ(e->get_image()->get_parent(), sprite);
  EXPECT_DOUBLE_EQ(sprite->get_scaleX(), 2);
  EXPECT_DOUBLE_EQ(sprite->get_scaleY(), 2);
  EXPECT_EQ(level->cellContents(3, 2), nullptr);  // out of the level while dragged
  // pointCache holds the grabbed point in picture coordinates. Mapping it back to the stage has to
  // give the pointer's position, both at the start and after further moves.
  const Point grabbed = e->get_image()->localToGlobal(grid->pointCache);
  EXPECT_NEAR(grabbed.x, press.x + 12, 1e-9);
  EXPECT_NEAR(grabbed.y, press.y + 16, 1e-9);
  // The platform drag follows the pointer.
  moveTo({press.x + 60, press.y + 40});
  const Point followed = e->get_image()->localToGlobal(grid->pointCache);
  EXPECT_NEAR(followed.x, press.x + 60, 1e-9);
  EXPECT_NEAR(followed.y, press.y + 40, 1e-9);
}

TEST_F(GridSelectionTest, TheDropReinsertsAtTheCellInOrderAndSavesTheNewPlace) {
  auto e = place(cls, 11, 3, 2);
  e->updateInitialScale(2, 2);
  const Point press = rounded(stageOf(e, 4, 4));
  moveTo(press);
  grid->tileStartDragPos = press;
  moveTo({press.x + 40, press.y});
  grid->checkForTileDrag();
  ASSERT_TRUE(grid->draggingTile);
  const auto sprite = grid->draggingTile->sprite;
  // The target cell is set by hand, so the drop is tested apart from the calculation that turns
  // the picture's position into a cell.
  grid->cellX = 6;
  grid->cellY = 4;
  trace.clear();
  grid->dropDraggingTile();

  EXPECT_FALSE(grid->draggingTile);
  EXPECT_FALSE(grid->tileStartDragPos);
  EXPECT_EQ(level->cellContents(6, 4), e);
  EXPECT_EQ(level->cellContents(3, 2), nullptr);
  EXPECT_TRUE(inWrapper(e));
  EXPECT_EQ(sprite->get_parent(), nullptr);
  // Scale 2 kept, the picture centred on the cell's middle (6 × 32 + 16, 4 × 32 + 16).
  const auto& image = *e->get_image();
  EXPECT_DOUBLE_EQ(image.get_scaleX(), 2);
  EXPECT_DOUBLE_EQ(image.get_scaleY(), 2);
  // The cell's middle is x = 208 and the doubled picture is 64 wide, so its left edge ends at 176
  // and not at the cell's own edge of 192. The same holds downwards with 144 and 112.
  EXPECT_DOUBLE_EQ(image.get_x() + image.get_width() / 2, 6 * 32 + 16);
  EXPECT_DOUBLE_EQ(image.get_y() + image.get_height() / 2, 4 * 32 + 16);
  const auto log = traceText();
  const auto drop = log.find("DROP TILE into cell: 6,4");
  const auto pos = log.find("SET DISPLAY POS: 192,128");
  const auto scale = log.find("SET SCALE: 2,2");
  const auto result = log.find("RESULT5 image - image:");
  // The order checks also catch missing lines, because npos is the largest value: a missing
  // position fails against the scale, and a missing scale fails against the result. The first line
  // and the last need their own checks.
  ASSERT_NE(drop, std::string::npos);
  EXPECT_LT(drop, pos);
  EXPECT_LT(pos, scale);
  EXPECT_LT(scale, result);
  EXPECT_NE(result, std::string::npos);

  const auto saved = savedUpdate(1, 11);
  // The save has to carry the new cell and the kept scale together, since the drop sets both.
  EXPECT_EQ(saved.get("entity[grid_pos_x]"), "6");
  EXPECT_EQ(saved.get("entity[grid_pos_y]"), "4");
  EXPECT_EQ(saved.get("entity[scale_x]"), "2");
}

// Through the SDL pointer and the grid's own press, move and release handling.
TEST_F(GridSelectionTest, ADraggedEntityDropsIntoTheCellNearestToItsPictureOrigin) {
  struct Case {
    double originX;
    int column;
  };
  int id = 10;
  // The two origins lie on either side of half a cell: 47 / 32 = 1.47 goes to column 1, and 48 /
  // 32 = 1.5 goes up to column 2. Each case gets a new id, so its save is not mixed up with the
  // one before.
  for (const auto& c : std::vector<Case>{{47, 1}, {48, 2}}) {
    SCOPED_TRACE(c.originX);
    auto e = place(cls, ++id, 4, 2);
    // Pressed near its left edge, the drag starts at exactly the threshold while the pointer is still over
    // the entity (leaving it first would unselect it); from there the pressed point (2, 16) stays under it.
    const Point grab = rounded(stageOf(e, 2, 16));
    // The pointer aims 2 pixels right of the wanted origin because the picture was grabbed 2
    // pixels from its left edge.
    const Point to = rounded(stageOfWorld(c.originX + 2, 3 * 32 + 16));
    moveTo(grab);
    pointer->press();
    moveTo({grab.x + 20, grab.y});
    ASSERT_TRUE(grid->draggingTile);
    // The remaining way is split into quarters from the point where the drag began, so the last
    // step lands exactly on the target.
    for (int step = 1; step <= 4; ++step)
      moveTo({grab.x + 20 + (to.x - grab.x - 20) * step / 4, grab.y + (to.y - grab.y) * step / 4});
    pointer->release();
    EXPECT_FALSE(grid->draggingTile);
    EXPECT_EQ(e->gridPos.x, c.column);
    EXPECT_EQ(e->gridPos.y, 3);
    EXPECT_EQ(level->cellContents(c.column, 3), e);
    EXPECT_DOUBLE_EQ(e->get_image()->get_x(), c.column * 32);
    EXPECT_EQ(savedUpdate(1, id).get("entity[grid_pos_x]"), std::to_string(c.column));
    level->removeEntity(e);
    // A selection left behind would make the grid refuse the next entity's hover, and without a
    // hover there is nothing to drag.
    grid->deselect();
  }
}

TEST_F(GridSelectionTest, ADragFromThePicturesMiddleLeavesThePictureFirstAndStillMovesIt) {
  auto e = place(cls, 11, 4, 2);
  const Point grab = rounded(stageOf(e, 16, 16));
  const Point to = rounded(stageOfWorld(6 * 32 + 16, 2 * 32 + 16));
  // Eight even steps: the pointer is off the picture before it has travelled the threshold.
  drag(grab.x, grab.y, to.x, to.y, 8);
  // The pressed point stays under the pointer from the drag's start on: 64 pixels, two columns.
  EXPECT_FALSE(grid->draggingTile);
  EXPECT_EQ(e->gridPos.x, 6);
  EXPECT_EQ(level->cellContents(6, 2), e);
  EXPECT_EQ(savedUpdate(1, 11).get("entity[grid_pos_x]"), "6");
  // A press that leaves the picture and comes back short of the threshold is still a click on it.
  auto other = place(cls, 12, 10, 2);
  // The moved entity may still be selected, and hovering the other one is refused until the
  // selection is empty.
  grid->deselect();
  const Point at = rounded(stageOf(other, 28, 16));
  // The press is 28 pixels into a 32 pixel picture, so moving 10 ends 6 pixels beyond its edge.
  // The distance is still below 20, so the release counts as a click and opens the menu.
  drag(at.x, at.y, at.x + 10, at.y, 2);
  EXPECT_TRUE(grid->editMenu->get_visible());
  EXPECT_EQ(level->cellContents(10, 2), other);
}

TEST_F(GridSelectionTest, AShortPressOnAnEntityOpensTheEditMenuAndMovesNothing) {
  auto e = place(cls, 11, 4, 2);
  const Point grab = rounded(stageOf(e, 10, 10));
  drag(grab.x, grab.y, grab.x + 12, grab.y + 15, 3);  // 19.2 pixels
  EXPECT_TRUE(grid->editMenu->get_visible());
  EXPECT_FALSE(grid->draggingTile);
  EXPECT_EQ(level->cellContents(4, 2), e);
  settle();
  // Requests become visible only after pumping, as savedUpdate shows, so their absence is checked
  // after settle() and not right after the release.
  EXPECT_TRUE(entityRequests().empty());
}

TEST_F(GridSelectionTest, DropWithoutADragOrWithoutAnImageOnlyClearsTheState) {
  grid->dropDraggingTile();  // nothing dragged
  EXPECT_FALSE(grid->draggingTile);
  auto e = place(cls, 11, 3, 2);
  // Here a drag is recorded but holds neither entity nor sprite. The drop has to clear the record
  // and the press point without touching the level or saving.
  grid->draggingTile = Grid::DraggingTile{nullptr, nullptr};
  grid->tileStartDragPos = Point(1, 1);
  grid->dropDraggingTile();
  EXPECT_FALSE(grid->draggingTile);
  EXPECT_FALSE(grid->tileStartDragPos);
  EXPECT_EQ(level->cellContents(3, 2), e);
  EXPECT_TRUE(entityRequests().empty());
}

TEST_F(GridSelectionTest, ArrangeEntityWindowAnchorsAtThePictureOrTheCellAndTakesTheWindowsClicks) {
  world->set_scaleX(2);
  world->set_scaleY(2);
  auto e = place(cls, 11, 3, 2);
  auto window = ui::PopUp::create(grid, 0, 0, "w");
  grid->currentWindow = window;
  grid->arrangeEntityWindow(e);
  const Point origin = e->get_image()->localToGlobal(Point(0, 0));
  ASSERT_TRUE(window->get_targetRect());
  // The rectangle is in stage pixels: a 32 pixel picture at world scale 2 covers 64 by 64.
  EXPECT_EQ(*window->get_targetRect(), platform::geom::Rectangle(origin.x, origin.y, 64, 64));
  EXPECT_TRUE(traced(">> TARGET object rect - x:"));

  grid->selectX = 96;
  grid->selectY = 64;
  grid->arrangeEntityWindow(nullptr);
  // With no entity the anchor is taken from selectX and selectY as they stand, and the size stays
  // 32 even though the world is scaled by 2.
  EXPECT_EQ(*window->get_targetRect(), platform::geom::Rectangle(96, 64, 32, 32));

  for (const char* type : {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP}) {
    // Reset before each event, or the flag left by the press would make the release pass without
    // being handled.
    grid->returningFromUIClick = false;
    window->dispatchEvent(std::make_shared<MouseEvent>(type, false));  // the window's own listener only
    EXPECT_TRUE(grid->returningFromUIClick) << type;
  }
}

TEST_F(GridSelectionTest, WithoutALevelEveryStepThatNeedsOneIsTracedAndSkipped) {
  // Created but not inserted, so the entity does not depend on the level that is removed next.
  auto e = cls->createEntity(64, 64, false);
  e->set_id(11);
  world->set_level(nullptr);
  trace.clear();

  grid->selectedList = {e};
  // Each step gets all the state it needs except the level, so it is the missing level that stops
  // it. Here the pointer travels about 424 pixels, far beyond the threshold of 20.
  grid->tileStartDragPos = Point(0, 0);
  moveTo({300, 300});
  grid->checkForTileDrag();
  EXPECT_FALSE(grid->draggingTile);
  EXPECT_TRUE(traced("ERROR - no level to drag an entity out of"));

  // The drag record has to be cleared even though the entity cannot be put anywhere, or the grid
  // would go on believing that a drag is running.
  grid->draggingTile = Grid::DraggingTile{e, nullptr};
  grid->dropDraggingTile();
  EXPECT_FALSE(grid->draggingTile);
  EXPECT_TRUE(traced("ERROR - no level to drop the dragged entity into"));

  grid->selectedList.clear();
  // The rectangle is counted in cells, not pixels.
  grid->selectedRect = platform::geom::Rectangle(0, 0, 2, 2);
  grid->findSelectedEntities();
  EXPECT_TRUE(traced("ERROR - no level to select from"));

  grid->selectedList = {e};
  grid->selectLayerStartDragPos = Point(0, 0);
  // The layer lies at least 64 pixels from its recorded start, so the release is taken as a drag
  // that needs the level and not as a click for the menu.
  grid->selectLayer->set_x(64);
  MouseEvent up(MouseEvent::MOUSE_UP);
  grid->onSelectLayerMouseUp(up);
  EXPECT_TRUE(traced("ERROR - no level to move the selection in"));
  settle();
  EXPECT_TRUE(entityRequests().empty());
  // All requests are scanned by their path as well, in addition to the entity requests gathered by
  // the fixture.
  for (const auto& r : http.requests()) EXPECT_EQ(r.path.find("/entity/"), std::string::npos) << r.target;
}

// --- single selection saved and restored ---

TEST_F(GridSelectionTest, DeselectAndReselectFollowTheToolAndTheSavedList) {
  auto a = place(cls, 11, 2, 2);
  moveTo(stageOf(a));
  ASSERT_EQ(grid->selectedList, EntityList{a});
  grid->scaleHandle->set_visible(true);

  // With an empty saved list reselect leaves the current selection alone. If it copied the empty
  // list over, the hovered entity would be lost.
  grid->reselect();  // nothing saved yet
  EXPECT_EQ(grid->selectedList, EntityList{a});
  EXPECT_FALSE(traced("RESELECT"));

  grid->currentTool = EditingTool::Select;
  // deselect works on the single selection and acts only under the pointer tool. Under the select
  // tool the list belongs to the rubber band, so the glow and the handle stay too.
  grid->deselect();  // another tool: nothing changes
  EXPECT_EQ(grid->selectedList, EntityList{a});
  EXPECT_TRUE(glows(a));
  EXPECT_TRUE(grid->scaleHandle->get_visible());

  grid->currentTool = EditingTool::Pointer;
  const auto* list = &grid->selectedList;
  grid->deselect();
  EXPECT_TRUE(grid->selectedList.empty());
  EXPECT_EQ(&grid->selectedList, list);
  EXPECT_FALSE(grid->scaleHandle->get_visible());
  EXPECT_FALSE(grid->selectLayer->get_visible());
  EXPECT_TRUE(a->imageWrapper->get_filters().empty());
  EXPECT_EQ(grid->prevSelectedList, EntityList{a});

  grid->scaleHandle->set_x(-500);  // left elsewhere
  grid->reselect();
  EXPECT_EQ(grid->selectedList, EntityList{a});
  // Restoring uses up the saved list, so a second reselect has nothing to bring back.
  EXPECT_TRUE(grid->prevSelectedList.empty());
  EXPECT_TRUE(glows(a));
  EXPECT_TRUE(grid->scaleHandle->get_visible());
  // The handle shows on the picture's bottom-right corner, not where it was left.
  const Point corner = grid->globalToLocal(stageOf(a, 32, 32));
  EXPECT_DOUBLE_EQ(grid->scaleHandle->get_x(), corner.x);
  EXPECT_DOUBLE_EQ(grid->scaleHandle->get_y(), corner.y);
  EXPECT_TRUE(traced("+++++ RESELECT > "));

  grid->deselect();
  // The second call finds nothing selected. Storing that empty list would wipe out the entity
  // saved by the first call.
  grid->deselect();  // an empty selection keeps the saved one
  EXPECT_EQ(grid->prevSelectedList, EntityList{a});
}

// A modal window opening or closing, and editing coming back on (the end of play), let the hover selection go
// as leaving its cell does, with nothing kept for a later reselect to bring back.
TEST_F(GridSelectionTest, AModalWindowOrTheEndOfPlayLetsTheHoverSelectionGo) {
  auto a = place(cls, 11, 2, 2);
  struct Case {
    const char* name;
    std::function<void()> before, change;
  };
  const Case cases[] = {
      {"modal window opens", [] {}, [&] { grid->set_modalLock(true); }},
      {"modal window closes", [&] { grid->set_modalLock(true); }, [&] { grid->set_modalLock(false); }},
      {"editing back on", [] {}, [&] { grid->set_enabled(false); grid->set_enabled(true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    moveTo(stageOfWorld(400, 400));
    c.before();
    // The list, the glow and the handle are planted rather than produced by hovering, because in
    // one case the modal lock is already on at this point.
    grid->selectedList = {a};  // hovered under the window, or before it
    a->imageWrapper->set_filters({grid->blueGlow});
    grid->scaleHandle->set_visible(true);
    c.change();
    EXPECT_TRUE(grid->selectedList.empty());
    EXPECT_TRUE(a->imageWrapper->get_filters().empty());
    EXPECT_FALSE(grid->scaleHandle->get_visible());
    // Shows that the selection was really dropped: had it gone the way of deselect, it would sit
    // in the saved list and come back here.
    grid->reselect();  // as the end of live play does
    EXPECT_TRUE(grid->selectedList.empty());
    // The first case ends with the lock on, and the next one has to start without it.
    grid->set_modalLock(false);
  }
  // An entity window keeps its entity selected.
  grid->currentWindow = std::make_shared<platform::display::Sprite>();
  grid->selectedList = {a};
  grid->set_modalLock(true);
  EXPECT_EQ(grid->selectedList, EntityList{a});
  grid->currentWindow = nullptr;
}

// The wheel lets the selection go and zooms about the stage's centre; what then lies under the pointer, which has
// not moved, is hovered at once, the same entity as before or one that came under it.
TEST_F(GridSelectionTest, AWheelStepHoversWhatComesUnderTheStillPointer) {
  // The wheel event goes to the application without any mouse motion, so a hover that follows can
  // come only from the grid looking again under the resting pointer.
  const auto wheel = [&] {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 1;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    app_->handleEvent(e);
  };
  auto a = place(cls, 11, 4, 4);
  moveTo(stageOf(a));
  ASSERT_EQ(grid->selectedList, EntityList{a});
  wheel();
  EXPECT_EQ(grid->selectedList, EntityList{a});
  EXPECT_TRUE(glows(a));
  frames(3);
  EXPECT_EQ(grid->selectedList, EntityList{a});

  // Just left of a picture well left of the centre: a step in brings its edge past the pointer.
  moveTo(stageOfWorld(400, 400));
  // The point 200 pixels left of the stage's centre is turned into world coordinates, and rounding
  // down to a cell puts the picture's left edge on it or further left.
  const Point left = world->globalToLocal(Point(RunState::WIDTH / 2.0 - 200, RunState::HEIGHT / 2.0));
  auto b = place(cls, 12, static_cast<std::int32_t>(std::floor(left.x / 32)), static_cast<std::int32_t>(std::floor(left.y / 32)));
  const Point edge = stageOf(b, 0, 16);
  // The gap to the edge is at least 3 and less than 4 pixels. Zooming about the centre shifts a
  // point 200 pixels away by 200 × (factor - 1), so any step above 2 percent carries the edge past
  // the pointer.
  const Point at(std::floor(edge.x) - 3, std::lround(edge.y));
  moveTo(at);
  ASSERT_TRUE(grid->selectedList.empty());
  wheel();
  // Checks the geometry first, so that a failure of the next lines points to the hover and not to
  // a zoom step that was too small.
  ASSERT_TRUE(b->imageWrapper->hitTestPoint(at.x, at.y, true)) << stageOf(b, 0, 16).x;
  EXPECT_EQ(grid->selectedList, EntityList{b});
  EXPECT_TRUE(glows(b));
}

// Fast drags land the whole way: two cells in three moves, the first already past the threshold (the picture
// keeps the pressed point under the pointer from that move on), and a release that comes three cells on where no
// move reported the pointer (the drop takes the cell the picture was carried to, not the last move's).
TEST_F(GridSelectionTest, AFastDragLandsTheWholeWay) {
  // The cell width is measured on the stage, so the gestures cover whole cells at whatever scale
  // the world has.
  const double cell = stageOfWorld(32, 0).x - stageOfWorld(0, 0).x;
  // The release carries its own position, and no motion event comes before it, so the grid has to
  // bring the picture to that point before it picks the cell.
  const auto releaseAt = [&](double x, double y) {
    SDL_Event up{};
    up.type = SDL_MOUSEBUTTONUP;
    up.button.button = SDL_BUTTON_LEFT;
    up.button.state = SDL_RELEASED;
    up.button.clicks = 1;
    up.button.x = static_cast<int>(x);
    up.button.y = static_cast<int>(y);
    app_->handleEvent(up);
  };
  struct Case {
    const char* name;
    std::function<void(const Point&)> gesture;
    int column;
  };
  // Both cases start in column 4. With 32 pixel cells each of the three moves covers 21.3 pixels,
  // so the first one already passes the threshold of 20. Two cells on gives column 6, and the
  // release three cells on gives column 7.
  const Case cases[] = {
      {"three moves", [&](const Point& grab) { drag(grab.x, grab.y, grab.x + 2 * cell, grab.y, 3); }, 6},
      {"release past the last move",
       [&](const Point& grab) {
         moveTo(grab);
         pointer->press();
         moveTo({grab.x + cell, grab.y});
         // A failed assertion here returns from the lambda only, and the checks after the gesture
         // still run.
         ASSERT_TRUE(grid->draggingTile);
         releaseAt(grab.x + 3 * cell, grab.y);
       },
       7},
  };
  std::int32_t id = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = place(cls, ++id, 4, 2);
    c.gesture(rounded(stageOf(e, 16, 16)));
    EXPECT_FALSE(grid->draggingTile);
    EXPECT_EQ(e->gridPos.x, c.column);
    EXPECT_EQ(level->cellContents(c.column, 2), e);
    EXPECT_EQ(savedUpdate(1, id).get("entity[grid_pos_x]"), std::to_string(c.column));
    level->removeEntity(e);
    grid->deselect();
  }
}

// --- the rubber band ---

TEST_F(GridSelectionTest, ABandInTheStartCellSelectsThatCellOfTheEditingLayerOnly) {
  // Two entities share the cell to show that the band takes all of its contents. The neighbour and
  // the backdrop in the same cell show where the selection has to stop.
  auto a = place(cls, 11, 3, 3);
  auto b = place(cls, 12, 3, 3);
  auto next = place(cls, 13, 4, 3);
  auto bgClass = makeClass(2, "Backdrop");
  // Set before the backdrop is placed, since the flag is what separates its class from the one
  // used for the other entities.
  bgClass->bgGlobalLayer = true;
  auto backdrop = place(bgClass, 14, 3, 3);

  band(3 * 32 + 2, 3 * 32 + 2, 3 * 32 + 30, 3 * 32 + 29);
  EXPECT_TRUE(grid->isSelecting);
  EXPECT_EQ(grid->selectedList, (EntityList{a, b}));
  EXPECT_TRUE(inSelectLayer(a));
  EXPECT_TRUE(inSelectLayer(b));
  EXPECT_FALSE(inSelectLayer(next));
  EXPECT_FALSE(inSelectLayer(backdrop));
  EXPECT_TRUE(grid->selectLayer->get_visible());
  EXPECT_TRUE(grid->selectIndicator->get_visible());
  ASSERT_EQ(grid->selectLayer->get_filters().size(), 1u);
  EXPECT_EQ(std::dynamic_pointer_cast<platform::display::GlowFilter>(grid->selectLayer->get_filters()[0])->get_color(),
            static_cast<std::uint32_t>(style::Style::MULTISELECT_OUTLINE));
  // The band is drawn from the press point.
  const Point from = grid->globalToLocal(stageOfWorld(3 * 32 + 2, 3 * 32 + 2));
  // The pointer was rounded to whole pixels while the band's start was not, so the drawn frame may
  // differ by up to one pixel.
  EXPECT_NEAR(grid->drawRect.x, from.x, 1);
  EXPECT_NEAR(grid->drawRect.width, 28, 1);
  EXPECT_NEAR(grid->drawRect.height, 27, 1);
}

TEST_F(GridSelectionTest, CellsAreFloorCellsAndAnUpLeftBandCoversTheMirroredCells) {
  // Moves the world's origin away from the stage's corner, so that the negative world points below
  // still lie on the stage.
  world->set_x(300);
  world->set_y(300);
  struct Column {
    double wx;
    double column;
  };
  // Negative points tell rounding down from cutting off: -10 / 32 = -0.31 belongs to column -1,
  // where cutting off would give 0, and -33 falls into column -2. The exact borders -32, 0 and 32
  // belong to the cell that begins there.
  for (const auto& c : std::vector<Column>{{-10, -1}, {-32, -1}, {-33, -2}, {0, 0}, {31, 0}, {32, 1}, {40, 1}}) {
    SCOPED_TRACE(c.wx);
    grid->selectedRect.reset();
    band(c.wx, 5, c.wx, 5);
    ASSERT_TRUE(grid->selectedRect);
    EXPECT_EQ(grid->selectedRect->x, c.column);
  }

  EntityList placed;
  // The block reaches beyond the band on every side, so covering one cell too many shows up as
  // much as one too few.
  for (int col = 2; col <= 6; ++col)
    for (int row = 3; row <= 6; ++row) placed.push_back(place(cls, 100 + col * 10 + row, col, row));
  auto covered = [&](const EntityList& selection) {
    std::vector<std::pair<int, int>> cells;
    for (const auto& e : selection) cells.emplace_back(static_cast<int>(e->gridPos.x), static_cast<int>(e->gridPos.y));
    // Sorted because the two bands are compared by the cells they cover, whatever order the
    // entities were selected in.
    std::sort(cells.begin(), cells.end());
    return cells;
  };
  auto reset = [&] {
    grid->deselectMulti();
    grid->selectedRect.reset();
    // The cached rectangle has to go as well: a band is evaluated only when its cells change, so a
    // leftover equal to the next band would leave the selection empty.
    grid->selectedRectCache.reset();
  };
  reset();
  band(3 * 32 + 5, 4 * 32 + 5, 5 * 32 + 5, 5 * 32 + 5);  // down-right
  const auto forward = covered(grid->selectedList);
  reset();
  band(5 * 32 + 5, 5 * 32 + 5, 3 * 32 + 5, 4 * 32 + 5);  // up-left
  // The rectangle keeps its sign, with the press cell as the fixed end, so the covered cells have
  // to be worked out for negative sizes too.
  EXPECT_LT(grid->selectedRect->width, 0);
  EXPECT_LT(grid->selectedRect->height, 0);
  EXPECT_EQ(covered(grid->selectedList), forward);
  EXPECT_EQ(forward, (std::vector<std::pair<int, int>>{{3, 4}, {3, 5}, {4, 4}, {4, 5}, {5, 4}, {5, 5}}));
}

TEST_F(GridSelectionTest, WideningThenNarrowingReturnsPicturesAndDropsTheGlow) {
  auto a = place(cls, 11, 3, 3);
  auto b = place(cls, 12, 4, 3);
  auto c = place(cls, 13, 5, 3);
  band(2 * 32 + 5, 3 * 32 + 5, 5 * 32 + 5, 3 * 32 + 5);  // from the empty cell on their left
  EXPECT_EQ(grid->selectedList, (EntityList{a, b, c}));

  // The start cell in column 2 stays fixed and the far end moves back to column 3. The pictures of
  // columns 4 and 5 have to return to their wrappers, or they would move with the layer later.
  moveTo(stageOfWorld(3 * 32 + 5, 3 * 32 + 5));
  grid->handleSelect();
  EXPECT_EQ(grid->selectedList, EntityList{a});
  EXPECT_TRUE(inSelectLayer(a));
  EXPECT_TRUE(inWrapper(b) && inWrapper(c));
  EXPECT_EQ(grid->selectLayer->get_filters().size(), 1u);

  moveTo(stageOfWorld(2 * 32 + 5, 3 * 32 + 5));
  grid->handleSelect();
  EXPECT_TRUE(grid->selectedList.empty());
  EXPECT_TRUE(inWrapper(a));
  EXPECT_EQ(grid->selectLayer->get_numChildren(), 0);
  // The outline is a filter on the layer as a whole, so it goes only once the last picture has
  // left.
  EXPECT_TRUE(grid->selectLayer->get_filters().empty());
}

TEST_F(GridSelectionTest, AWideBandSelectsInCellOrderAndNarrowingDropsExactlyTheLastColumn) {
  EntityList byCell;  // column by column, each top to bottom: the order of the look-ups
  for (int col = 0; col < 10; ++col)
    for (int row = 0; row < 8; ++row) byCell.push_back(place(cls, 100 + col * 8 + row, col, row));
  band(5, 5, 9 * 32 + 5, 7 * 32 + 5);
  EXPECT_EQ(grid->selectedList, byCell);

  // One column less removes the last 8 of 80 entries. As the list runs column by column, the rest
  // has to be an unchanged beginning of it.
  moveTo(stageOfWorld(8 * 32 + 5, 7 * 32 + 5));
  grid->handleSelect();
  const EntityList rest(byCell.begin(), byCell.end() - 8);
  EXPECT_EQ(grid->selectedList, rest);
  for (std::size_t i = rest.size(); i < byCell.size(); ++i) EXPECT_TRUE(inWrapper(byCell[i])) << i;
  EXPECT_EQ(grid->selectLayer->get_numChildren(), 72);
}

TEST_F(GridSelectionTest, TheBandIsEvaluatedOnlyWhenItsCellRectangleChanges) {
  auto a = place(cls, 11, 3, 3);
  band(3 * 32 + 5, 3 * 32 + 5, 4 * 32 + 5, 3 * 32 + 5);
  EXPECT_EQ(grid->selectedList, EntityList{a});
  // A newcomer in a covered cell is seen only when the rectangle changes again.
  auto late = cls->createEntity(4 * 32, 3 * 32, false);
  late->set_id(12);
  level->insert(late);
  // Still inside cell (4, 3), so the rectangle stays the same and the newcomer is not looked up.
  // The move to column 5 afterwards changes it and finds both.
  moveTo(stageOfWorld(4 * 32 + 25, 3 * 32 + 20));
  grid->handleSelect();
  EXPECT_EQ(grid->selectedList, EntityList{a});
  moveTo(stageOfWorld(5 * 32 + 5, 3 * 32 + 5));
  grid->handleSelect();
  EXPECT_EQ(grid->selectedList, (EntityList{a, late}));

  // No button held: the band is gone and the next press starts afresh.
  grid->worldStartDragPos.reset();
  // Without a press point handleSelect tidies up: it hides the frame and forgets both rectangles.
  // The cached one matters most, as a new band over the same cells would otherwise be skipped.
  grid->handleSelect();
  EXPECT_FALSE(grid->selectIndicator->get_visible());
  EXPECT_FALSE(grid->selectedRect);
  EXPECT_FALSE(grid->selectedRectCache);
}

// --- moving the multi-selection ---

class SelectionMoveTest : public GridSelectionTest {
 protected:
  // Selects the entities, drags the select layer by (dx, dy) grid pixels and releases it.
  void dragLayer(const EntityList& entities, double dx, double dy) {
    grid->currentTool = EditingTool::Select;
    // Filling the list through the grid moves the pictures into the layer, which assigning
    // selectedList directly would not do.
    grid->updateSelectList(entities);
    MouseEvent down(MouseEvent::MOUSE_DOWN);
    grid->onSelectLayerMouseDown(down);
    // The press is kept from other listeners because it belongs to the layer and must not be
    // handled a second time as a press on the grid.
    EXPECT_TRUE(down.isImmediatePropagationStopped());
    // The layer is shifted by hand in place of the platform drag. The release compares its
    // position with the one recorded at the press, so the order of press, shift and release
    // matters.
    grid->selectLayer->set_x(grid->selectLayer->get_x() + dx);
    grid->selectLayer->set_y(grid->selectLayer->get_y() + dy);
    MouseEvent up(MouseEvent::MOUSE_UP);
    grid->onSelectLayerMouseUp(up);
  }
};

TEST_F(SelectionMoveTest, ALayerDragMovesByWholeCellsAndSendsMoveList) {
  struct Case {
    const char* name;
    double scale;
    double dx, dy;
    int cellsX, cellsY;
  };
  // The shift is divided by the cell's size on screen, 32 × scale, and rounded with halves going
  // up: 32 / 64 = 0.5 gives 1, -32 / 64 = -0.5 gives 0, and -100 / 32 = -3.1 gives -3. Moving 15
  // both ways is 21.2 pixels, so it is a drag and not a click, although each axis rounds to no
  // cell.
  const std::vector<Case> cases = {
      {"one column", 1, 40, 0, 1, 0},
      {"rounds to nothing", 1, 15, 15, 0, 0},
      {"scale 2, 64 pixels", 2, 64, 0, 1, 0},
      {"scale 2, half a cell rounds up", 2, 32, 0, 1, 0},
      {"scale 2, minus half a cell is none", 2, -32, 0, 0, 0},
      {"scale 4, a quarter cell is none", 4, 32, -128, 0, -1},
      {"up and left", 1, -70, -100, -2, -3},
  };
  world->set_x(0);
  world->set_y(0);
  // The list of requests keeps growing over the cases, so the expected count grows with it and the
  // newest entry is the one examined.
  std::size_t sent = 0;
  int id = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world->set_scaleX(c.scale);
    world->set_scaleY(c.scale);
    auto a = place(cls, ++id, 10, 10);
    auto b = place(cls, ++id, 12, 11);
    trace.clear();
    dragLayer({a, b}, c.dx, c.dy);

    EXPECT_TRUE(grid->selectedList.empty());
    EXPECT_TRUE(inWrapper(a) && inWrapper(b));
    EXPECT_EQ(level->cellContents(10 + c.cellsX, 10 + c.cellsY), a);
    EXPECT_EQ(level->cellContents(12 + c.cellsX, 11 + c.cellsY), b);
    // The pictures are back in the level, so the layer returns to the world's position. Any
    // leftover shift would be added to the next selection's move.
    EXPECT_DOUBLE_EQ(grid->selectLayer->get_x(), world->get_x());
    EXPECT_FALSE(grid->selectLayerStartDragPos);
    const auto requests = entityRequests(++sent);
    ASSERT_EQ(requests.size(), sent);
    const auto& move = requests.back();
    EXPECT_EQ(move.action, "move_list");
    EXPECT_EQ(move.var("game_id"), "7");
    // A move of no cells is sent as well, with 0 for both deltas, so each case accounts for
    // exactly one request.
    EXPECT_EQ(move.var("delta_x"), std::to_string(c.cellsX));
    EXPECT_EQ(move.var("delta_y"), std::to_string(c.cellsY));
    // One request covers the whole selection, with the ids joined by commas in the order of the
    // list.
    EXPECT_EQ(move.var("move_ids"), std::to_string(a->get_id()) + "," + std::to_string(b->get_id()));
    level->removeEntity(a);
    level->removeEntity(b);
  }
}

TEST_F(SelectionMoveTest, TheSelectLayerDraggedWithThePointerMovesTheSelection) {
  world->set_scaleX(2);
  world->set_scaleY(2);
  auto a = place(cls, 11, 3, 3);
  auto b = place(cls, 12, 4, 3);
  band(3 * 32 + 5, 3 * 32 + 5, 4 * 32 + 5, 3 * 32 + 5);
  // Ends the band without a real release. While isSelecting is set the layer ignores a release, so
  // the drag below would have no effect.
  grid->worldStartDragPos.reset();
  grid->isSelecting = false;  // as the release of the band leaves it
  ASSERT_EQ(grid->selectedList, (EntityList{a, b}));
  const Point grab = rounded(stageOf(a));
  // 64 pixels divided by a cell of 32 × 2 is exactly one column. The grabbed picture now sits in
  // the layer, so the press lands on the layer and not on the entity's wrapper.
  drag(grab.x, grab.y, grab.x + 64, grab.y, 4);  // one column at scale 2

  EXPECT_TRUE(grid->selectedList.empty());
  EXPECT_EQ(level->cellContents(4, 3), a);
  EXPECT_EQ(level->cellContents(5, 3), b);
  EXPECT_TRUE(inWrapper(a) && inWrapper(b));
  const auto move = entityRequests(1).back();
  EXPECT_EQ(move.action, "move_list");
  EXPECT_EQ(move.var("delta_x"), "1");
  EXPECT_EQ(move.var("delta_y"), "0");
  EXPECT_EQ(move.var("move_ids"), "11,12");
}

TEST_F(SelectionMoveTest, AShortLayerDragIsAClickThatOpensTheSelectMenu) {
  auto a = place(cls, 11, 3, 3);
  grid->selectMenu->set_visible(false);
  dragLayer({a}, 12, 15);  // 19.2 pixels
  EXPECT_TRUE(grid->selectMenu->get_visible());
  // A click keeps the selection and its pictures in the layer, since the menu that opens works on
  // them. Only the small shift is taken back.
  EXPECT_EQ(grid->selectedList, EntityList{a});
  EXPECT_TRUE(inSelectLayer(a));
  EXPECT_EQ(level->cellContents(3, 3), a);
  EXPECT_DOUBLE_EQ(grid->selectLayer->get_x(), world->get_x());
  settle();
  EXPECT_TRUE(entityRequests().empty());
}

TEST_F(SelectionMoveTest, AReleaseWhileSelectingOrWithoutAPressOnTheLayerMovesNothing) {
  auto a = place(cls, 11, 3, 3);
  grid->updateSelectList({a});
  grid->isSelecting = true;
  grid->selectLayerStartDragPos = Point(0, 0);
  // A shift of 100 would be three columns if the release were accepted, so an unchanged press
  // point shows that it was turned away early.
  grid->selectLayer->set_x(100);
  MouseEvent up(MouseEvent::MOUSE_UP);
  grid->onSelectLayerMouseUp(up);
  EXPECT_TRUE(traced("ignore clicks while selecting"));
  EXPECT_TRUE(grid->selectLayerStartDragPos);
  // The event is let through, because the release that ends a band has to reach the handling
  // outside the layer.
  EXPECT_FALSE(up.isPropagationStopped());

  grid->isSelecting = false;
  // With no press recorded on the layer the release cannot be told to be a drag or a click. The
  // layer is put back and the event is used up, but neither a move nor the menu follows.
  grid->selectLayerStartDragPos.reset();
  grid->selectMenu->set_visible(false);
  MouseEvent again(MouseEvent::MOUSE_UP);
  grid->onSelectLayerMouseUp(again);
  EXPECT_FALSE(grid->selectMenu->get_visible());
  EXPECT_EQ(grid->selectedList, EntityList{a});
  EXPECT_EQ(level->cellContents(3, 3), a);
  EXPECT_DOUBLE_EQ(grid->selectLayer->get_x(), world->get_x());
  EXPECT_TRUE(again.isImmediatePropagationStopped());
  settle();
  EXPECT_TRUE(entityRequests().empty());
}

TEST_F(SelectionMoveTest, HoveringTheLayerRestoresThePageCursorUnlessSelecting) {
  auto page = pagetest::TestPageBridge::install();
  MouseEvent over(MouseEvent::MOUSE_OVER);
  // The same event is sent twice with only this flag changed, so the difference in the page calls
  // comes from the flag alone.
  grid->isSelecting = true;
  grid->onSelectLayerMouseOver(over);
  EXPECT_EQ(page->count("setCursor"), 0);
  grid->isSelecting = false;
  grid->onSelectLayerMouseOver(over);
  ASSERT_EQ(page->count("setCursor"), 1);
  // The cursor is restored by calling setCursor without arguments, so the recorded call has to
  // have none.
  EXPECT_TRUE(page->calls.back().args.empty());
}

}  // namespace
