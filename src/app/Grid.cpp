/*
 * Builds the editor's layers over the world, turns editing on and off, and keeps those layers in
 * step with the world's position and scale. The create method makes the object and hands it to
 * build, which stores the cell size, asks for a background redraw and stacks the child sprites.
 * The layers exist only after that, and set_enabled and onLevelUnload use them without a check.
 * Cell size and editing layer go to RunState, so they outlast a grid, while toolbar and instance
 * are statics shared by all grids.
 */
#include "app/Grid.hpp"

#include <cmath>

#include "app/RunState.hpp"
#include "core/Entity.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "ui/Toolbar.hpp"
#include "ui/Tutorial.hpp"

namespace num = platform::system::num;

// Taken from the start value of the density: the threshold does not grow on dense screens.
const double Grid::DRAG_THRESHOLD = 20.0 * 1.0;
std::shared_ptr<ui::Toolbar> Grid::toolbar;
std::shared_ptr<Grid> Grid::instance;
std::int32_t Grid::_proxSize = 0;
std::int32_t Grid::_proxShape = 0;

namespace {
// Registered during static initialisation, so a reset can clear these statics without the caller
// knowing about Grid.
const platform::system::ResetRegistration resetOfGrid{"Grid", &Grid::resetStatics};
}  // namespace

// Two steps are needed because build calls shared_from_this, which throws until a shared_ptr owns
// the object; the constructor is too early for that.
std::shared_ptr<Grid> Grid::create(const std::shared_ptr<game::World>& world, std::int32_t size) {
  auto grid = std::make_shared<Grid>();
  grid->build(world, size);
  return grid;
}

Grid::Grid() { set_name("grid"); }

void Grid::build(const std::shared_ptr<game::World>& w, std::int32_t size) {
  world = w;
  // Later grids leave the first one in place until resetStatics clears it.
  if (!instance) instance = std::static_pointer_cast<Grid>(shared_from_this());
  RunState::cellSize = size;  // directly: the half size stays as it is until the game's cell size is set
  // Comes after the cell size is stored, because the background drawn through the hook follows
  // that size.
  buildGrid();

  scrollDisplay = std::make_shared<platform::display::Sprite>();
  scrollDisplay->set_alpha(0.7);
  scrollDisplay->set_visible(false);
  scrollDisplay->set_name("scrollDisplay");
  addChild(scrollDisplay);

  cursor = std::make_shared<platform::display::Sprite>();
  // The cursor sprite and its children ignore the pointer, so they don't take clicks meant for
  // what lies beneath.
  cursor->set_mouseEnabled(false);
  cursor->set_mouseChildren(false);
  cursor->set_name("cursor");
  addChild(cursor);

  selectLayer = std::make_shared<platform::display::Sprite>();
  selectLayer->set_visible(false);
  addChild(selectLayer);
  selectIndicator = std::make_shared<platform::display::Sprite>();
  addChild(selectIndicator);
  // The placement cursor, the wheel menus and the selection client come with the level editor.
}

std::int32_t Grid::get_editingLayer() { return RunState::editingLayer; }

// Returns v even when the layer was not stored, so a caller that must know the result has to read
// get_editingLayer.
std::int32_t Grid::set_editingLayer(std::int32_t v) {
  TRACE("set editing layer:" + std::to_string(v));
  auto world = game::World::_instance;
  auto level = world ? world->get_level() : nullptr;
  // The fade works on the sprite layers of the level's tile renderer; without them nothing changes.
  if (!level || !level->renderSurface) return v;
  RunState::editingLayer = v;
  return v;
}

// Adding 0.5 before floor sends halves upward, also below zero: 47 gives floor(1.97) = 1, so 32;
// 48 gives 2, so 64; -16 gives 0, and -17 gives -1, so -32.
std::int32_t Grid::nearest32(double v) {
  return num::mul(num::toInt(std::floor(v / 32 + 0.5)), 32);
}

void Grid::resetStatics() {
  toolbar = nullptr;
  instance = nullptr;
  _proxSize = _proxShape = 0;
}

const char* toString(EditingTool tool) {
  switch (tool) {
    case EditingTool::Pointer: return "Pointer";
    case EditingTool::Move: return "Move";
    case EditingTool::Select: return "Select";
    case EditingTool::Zoom: return "Zoom";
  }
  // Reached only by a value cast from outside the enum; with no default case, a compiler can warn
  // when a new tool lacks a name.
  return "?";
}

const char* toString(ZoomDragDir dir) {
  switch (dir) {
    case ZoomDragDir::Vertical: return "Vertical";
    case ZoomDragDir::Horizontal: return "Horizontal";
    case ZoomDragDir::Pending: return "Pending";
  }
  return "?";
}

std::int32_t Grid::get_size() { return RunState::cellSize; }
// Works without a grid too: the run state changes first, and the cursor is rebuilt only if an
// instance exists.
std::int32_t Grid::set_size(std::int32_t v) {
  RunState::setCellSize(v);
  if (instance) instance->buildCursor();
  return v;
}
std::int32_t Grid::get_halfSize() { return RunState::halfCellSize; }
void Grid::alphaUpdatComplete() {}
void Grid::flashUILayer() { TRACE("flashui"); }
platform::geom::Rectangle* Grid::set_scrollArea(platform::geom::Rectangle* r) { return r; }
std::int32_t Grid::set_proximityShape(std::int32_t v) {
  _proxShape = v;
  return v;
}
void Grid::drawProximity() {}
void Grid::rayCastIndicator(std::int32_t, std::int32_t) {}
void Grid::animateRay(platform::events::Event&) {}

// A repeated value returns at once, and since a grid starts disabled, a first call with false does
// nothing. A real change in either direction ends a world drag and clears its offsets.
bool Grid::set_enabled(bool v) {
  if (v == _enabled) return v;
  _enabled = v;
  TRACE(std::string("Grid enabled:") + (v ? "true" : "false"));
  worldDragging = false;
  if (world) {
    world->stopDrag();
    // The selection layer is not a child of the world, so it copies position and scale to line up
    // with it; the cursor takes the scale alone.
    selectLayer->set_x(world->get_x());
    selectLayer->set_y(world->get_y());
    selectLayer->set_scaleX(world->get_scaleX());
    selectLayer->set_scaleY(world->get_scaleY());
    cursor->set_scaleX(world->get_scaleX());
    cursor->set_scaleY(world->get_scaleY());
  }
  dragOffsetX = 0;
  dragOffsetY = 0;
  if (!get_stage()) {
    TRACE("cannot enable grid without stage");
  } else if (v) {
    // The editor's pointer handlers attach to the stage and the level here.
    set_editingLayer(RunState::editingLayer);
  }
  returningFromUIClick = false;
  cursor->set_visible(_enabled);
  return v;
}

bool Grid::set_modalLock(bool v) {
  _modalLock = v;
  if (toolbar) toolbar->set_mouseChildren(!v);
  return v;
}

std::int32_t Grid::set_proximitySize(std::int32_t v) {
  _proxSize = v;
  return v;
}

void Grid::editLevel(bool flag) {
  editing = flag;
  set_cursorVisible(flag);
}

void Grid::onLevelLoad() {
  // The render surface's pointer listeners attach here once levels have tile renderers.
  if (!RunState::playOnly) returningFromUIClick = false;
}

// Does nothing in play or without a world. The scale returns to 1 before align, so the world is
// aligned at its natural size, and the cursor follows the new scale.
void Grid::onLevelUnload() {
  if (!RunState::isEditing() || !world) return;
  world->set_scaleX(1);
  world->set_scaleY(1);
  buildGrid();
  cursor->set_scaleX(world->get_scaleX());
  cursor->set_scaleY(world->get_scaleY());
  world->align();
}

void Grid::showTutorial() {
  tutorial = ui::Tutorial::get_instance();
  tutorial->grid = std::static_pointer_cast<Grid>(shared_from_this());
  tutorial->welcome();
  addChild(tutorial);
}

void Grid::hideTutorial() {
  // Calling this before any tutorial was shown is harmless. The sprite is removed only while this
  // grid is its parent, but stopRunning runs either way.
  if (!tutorial) return;
  if (tutorial->get_parent().get() == this) removeChild(tutorial);
  tutorial->stopRunning();
}

// Draws nothing itself: the installed hook does the work, and without one the call has no effect.
void Grid::buildGrid() {
  if (RunHooks::drawBackground) RunHooks::drawBackground();
}

