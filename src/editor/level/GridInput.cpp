// Tools, the placement cursor, the scale handle, and the pointer on the level: world drag, zoom and clicks.
#include "editor/level/Grid.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <cmath>
#include <utility>

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/level/EntityWindow.hpp"
#include "editor/shell/Toolbar.hpp"
#include "editor/shell/Tutorial.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/app/PageBridge.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"
#include "widgets/components/WheelMenu.hpp"
#include "widgets/components/WindowComponent.hpp"

namespace num = platform::system::num;

namespace grid_input {


constexpr double kToolbarBand = 48;  // the toolbar's strip at the bottom of the stage
constexpr double kZoomMin = 0.25;
constexpr double kZoomMax = 4;
constexpr double kWheelStep = 0.06;
constexpr double kZoomDragPixels = 100;  // a zoom drag of this many pixels changes the scale by 1
constexpr std::uint32_t kHandleColor = 0x74B9FF;
constexpr double kHandleSize = 12;
constexpr double kScaleSnap = 6;  // a scaled size this close to whole cells snaps to them
constexpr double kMinScale = 0.1;

// The page cursor of each tool, by the tool's index; none restores the page's own.
constexpr std::array<const char*, 4> kCursorNames{nullptr, "hand", "select", "zoom"};

bool inToolbarBand(double y) { return y > RunState::HEIGHT - kToolbarBand; }
bool shown(const std::shared_ptr<com::corvix::components::WheelMenu>& menu) { return menu && menu->get_visible(); }
// floor(v + 0.5): halves go up, also below zero.
double roundHalfUp(double v) { return std::floor(v + 0.5); }

}  // namespace grid_input

platform::geom::Point Grid::pointerPos() const {
  auto stage = get_stage();
  if (!stage) return {0, 0};
  const double d = RunState::screenDensity;
  return d <= 1.0 ? platform::geom::Point{stage->get_mouseX(), stage->get_mouseY()}
                  : platform::geom::Point{stage->get_mouseX() / d, stage->get_mouseY() / d};
}

bool Grid::singleSelection() const { return selectedList.size() == 1 && selectedList.front() != nullptr; }

// --- tools ---

void Grid::selectTool(EditingTool tool) {
  TRACE(std::string("select new tool:") + toString(tool));
  if (_modalLock || currentWindow) {
    TRACE("ignore tool select while window is open");
    return;
  }
  deselect();
  currentTool = tool;
  resetNativeCursor();
  if (tool != EditingTool::Select) deselectMulti();
  // The release of the toolbar press that chose the tool must not act on the level; a tool chosen with a key
  // or after a release leaves no release to ignore, and the next press is the level's.
  const auto stage = get_stage();
  returningFromUIClick = stage && stage->isMouseButtonDown();
}

void Grid::resetNativeCursor() {
  if (platform::app::PageBridge::available()) {
    const char* name = grid_input::kCursorNames[static_cast<std::size_t>(currentTool)];
    platform::app::PageBridge::call("setCursor", name ? platform::Dynamic(std::string(name)) : platform::Dynamic());
  }
  set_cursorVisible(currentTool == EditingTool::Pointer);
}

bool Grid::set_cursorVisible(bool v) {
  if (cursor) cursor->set_visible(v);
  return v;
}

// --- cursor ---

void Grid::buildCursor() {
  using platform::display::Shape;
  using platform::display::Sprite;
  // The first call makes the indicators and the handle, so they lie below the cursor the constructor adds next.
  if (!proximityDisplay) {
    proximityDisplay = std::make_shared<Sprite>();
    proximityDisplay->set_alpha(0.3);
    addChild(proximityDisplay);
  }
  if (!raycastDisplay) {
    raycastDisplay = std::make_shared<Sprite>();
    raycastDisplay->set_alpha(0.8);
    raycastDisplay->set_visible(false);
    addChild(raycastDisplay);
  }
  if (!scaleHandle) {
    scaleHandle = std::make_shared<Sprite>();
    auto fill = std::make_shared<Shape>();
    fill->get_graphics().beginFill(grid_input::kHandleColor, 1);
    fill->get_graphics().drawRect(0, 0, grid_input::kHandleSize, grid_input::kHandleSize);
    fill->get_graphics().endFill();
    fill->set_alpha(0.4);
    scaleHandle->addChild(fill);
    scaleHandle->get_graphics().lineStyle(2, grid_input::kHandleColor);
    scaleHandle->get_graphics().drawRect(0, 0, grid_input::kHandleSize, grid_input::kHandleSize);
    scaleHandle->addEventListener(platform::events::MouseEvent::MOUSE_DOWN,
                                  platform::events::Listener::method(this, &Grid::onScaleMouseDown));
    scaleHandle->set_visible(false);
    addChild(scaleHandle);
  }
  if (!cursor) {
    TRACE("cannot build the cursor before the grid");
    return;
  }
  if (cursorChild && cursorChild->get_parent().get() == cursor.get()) cursor->removeChild(cursorChild);
  if (!bgOn) {
    bgOn = std::make_shared<Shape>();
    cursor->addChild(bgOn);
  }
  auto& g = bgOn->get_graphics();
  g.clear();
  g.lineStyle(1, static_cast<std::uint32_t>(com::corvix::components::Style::CURSOR));
  const double s = get_size();
  g.drawRect(1, 1, s - 1, s - 1);
  bgOn->set_visible(false);  // the pointer-move handler shows it over empty cells

  cursorChild = nullptr;
  if (!_clone) return;
  cursorChild = std::make_shared<Sprite>();
  cursor->addChild(cursorChild);
  const auto& image = _clone->get_image();
  if (!image) {
    TRACE("clone cursor without a class image");
    return;
  }
  cursorChild->addChild(std::make_shared<platform::display::Bitmap>(image->get_bitmapData()));
  TRACE("CLONE CURSOR - X:" + num::numberToString(image->get_x()) + " Y:" + num::numberToString(image->get_y()));
}

void Grid::updateCursorPos() {
  // The cursor stays put while a wheel menu is open.
  if (grid_input::shown(createMenu) || grid_input::shown(editMenu)) return;
  auto stage = get_stage();
  if (!stage || !world || !cursor) return;
  const double s = get_size();
  if (s <= 0) {
    TRACE("no cursor without a cell size");
    return;
  }
  // A dragged entity snaps by its origin to the nearest cell; the pointer to the cell that holds it.
  const bool dragging = draggingTile && draggingTile->sprite;
  mousePointer = dragging ? draggingTile->sprite->localToGlobal({0, 0})
                          : platform::geom::Point{stage->get_mouseX(), stage->get_mouseY()};
  const auto p = world->globalToLocal(mousePointer);
  const double x = dragging ? grid_input::roundHalfUp(p.x / s) * s : std::floor(p.x / s) * s;
  const double y = dragging ? grid_input::roundHalfUp(p.y / s) * s : std::floor(p.y / s) * s;
  cellX = num::toInt(grid_input::roundHalfUp(x / s));
  cellY = num::toInt(grid_input::roundHalfUp(y / s));
  const auto local = globalToLocal(world->localToGlobal({x, y}));
  selectX = num::toInt(local.x);
  selectY = num::toInt(local.y);
  cursor->set_x(selectX);
  cursor->set_y(selectY);
}

// --- scale handle ---

void Grid::onScaleMouseDown(platform::events::MouseEvent&) {
  if (selectedList.size() != 1) {
    TRACE("Error! no scalable entity selected");
    return;
  }
  const auto e = selectedList.front();
  if (!e || !e->get_image()) return;
  if (currentWindow) currentWindow->set_visible(false);
  if (e->imageWrapper) e->imageWrapper->set_filters({});
  scalePoint = pointerPos();
  startingW = num::toInt(e->get_image()->get_width());
  startingH = num::toInt(e->get_image()->get_height());
  startingScale = {e->currentScale.x, e->currentScale.y};
}

void Grid::positionScaleHandle() {
  if (selectedList.size() != 1) {
    TRACE("Error! no scalable entity selected");
    return;
  }
  const auto e = selectedList.front();
  if (!e || !e->get_image() || !e->entityClass || !e->entityClass->get_image() || !scaleHandle) return;
  const auto& bounds = e->entityClass->get_image()->bounds;
  const auto corner = globalToLocal(e->get_image()->localToGlobal({bounds.width, bounds.height}));
  scaleHandle->set_x(corner.x);
  scaleHandle->set_y(corner.y);
}

void Grid::updateScale() {
  if (selectedList.size() != 1) {
    TRACE("Error! no scalable entity selected");
    return;
  }
  const auto e = selectedList.front();
  if (!e || !scalePoint) return;
  // The new scale is a ratio to the size at the press: an image without a whole pixel has none.
  if (startingW <= 0 || startingH <= 0) {
    TRACE("Error! cannot scale an image under 1 pixel wide or high: " + std::to_string(startingW) + "x" +
          std::to_string(startingH));
    return;
  }
  const double w = startingW;
  const double h = startingH;
  scaleDragPos = pointerPos();
  scaleDragPos.x = std::max(scalePoint->x - w / 2, scaleDragPos.x);
  scaleDragPos.y = std::max(scalePoint->y - h / 2, scaleDragPos.y);
  double newW = 2 * std::trunc(w / 2 + scaleDragPos.x - scalePoint->x);
  double newH = 2 * std::trunc(h / 2 + scaleDragPos.y - scalePoint->y);
  const double s = get_size();
  if (s > 0) {
    for (double* v : {&newW, &newH}) {
      const double r = std::fmod(*v, s);
      if (r < grid_input::kScaleSnap || r > s - grid_input::kScaleSnap) *v = grid_input::roundHalfUp(*v / s) * s;
    }
  }
  const double sx = std::max(grid_input::kMinScale, newW / w * startingScale.x);
  const double sy = std::max(grid_input::kMinScale, newH / h * startingScale.y);
  e->updateInitialScale(sx, sy);
  positionScaleHandle();
  scaleDirty = true;
}

// --- pointer input ---

void Grid::onMouseDown(platform::events::MouseEvent& event) {
  pressTaken = com::corvix::components::takenAboveLevel(event);
  if (pressTaken) return;
  TRACE("grid mouse down");
  if (!editing) return;
  if (!world || !world->get_level()) {
    TRACE("no level loaded");
    return;
  }
  if (currentWindow || returningFromUIClick || _modalLock) return;
  updateCursorPos();
  const auto pos = pointerPos();
  if (grid_input::inToolbarBand(pos.y)) return;
  if (currentTool != EditingTool::Pointer) {
    worldStartDragPos = pos;
    if (currentTool == EditingTool::Zoom) {
      worldStartDragScale = world->get_scaleX();
      worldStartDragDir = ZoomDragDir::Pending;
    }
    return;
  }
  // A selection left from before (a window, live play) is not the press's: the press drags only what it is on.
  if (singleSelection() && !_clone && !scalePoint && !underPointer(selectedList.front())) dropHover();
  if (singleSelection() && !_clone) {
    tileStartDragPos = pos;
  } else if (_clone) {
    cloneList = CloneList{};
    paintCell();
  } else {
    worldStartDragPos = pos;
  }
}

void Grid::onMouseMove(platform::events::MouseEvent&) {
  if (!editing) return;
  if (scalePoint) {
    updateScale();
    return;
  }
  const auto level = world ? world->get_level() : nullptr;
  if (_modalLock || currentWindow || !level || grid_input::shown(createMenu) || grid_input::shown(editMenu)) return;
  const auto pos = pointerPos();
  if (get_stage() && toolbar() && toolbar()->okBtn) {
    // The toolbar fades back while the pointer works on the level.
    toolbar()->set_alpha(toolbar()->okBtn->get_selected() || grid_input::inToolbarBand(pos.y) ? 1.0 : 0.4);
    if (toolbar()->sidebar) toolbar()->sidebar->set_alpha(pos.x < 150 ? (150 - pos.x) / 100 + 0.4 : 0.4);
  }
  if (currentTool == EditingTool::Zoom) {
    handleZoom(0, false);
    return;
  }
  if (currentTool == EditingTool::Select) {
    handleSelect();
    return;
  }
  updateCursorPos();
  if (!worldDragging && worldStartDragPos) checkForWorldDrag();
  if (currentTool == EditingTool::Move) return;
  if (tileStartDragPos) checkForTileDrag();
  if (!level->cellContents(cellX, cellY)) {
    if (_clone && cloneList) {
      TRACE("ADD CLONE");
      paintCell();
    }
    if (bgOn) bgOn->set_visible(true);
  } else if (bgOn) {
    bgOn->set_visible(false);
  }
  if (posLabel) {
    // Composed on the stack and set only when it changes: most moves stay in the cell and redraw nothing.
    // Two 32-bit numbers and the slash fit in 24 characters.
    char text[24];
    char* const last = text + sizeof text;
    char* end = std::to_chars(text, last - 12, cellX).ptr;
    *end = '/';
    end = std::to_chars(end + 1, last, cellY).ptr;
    const std::string_view label(text, static_cast<std::size_t>(end - text));
    if (posLabel->get_text() != label) posLabel->set_text(std::string(label));
  }
}

void Grid::checkForWorldDrag() {
  if (!worldStartDragPos || !world) return;
  if (distance(pointerPos(), *worldStartDragPos) <= DRAG_THRESHOLD) return;
  TRACE("we dragged far enough, start moving world");
  world->startDrag();
  worldDragging = true;
}

void Grid::onMouseUp(platform::events::MouseEvent& event) {
  if (std::exchange(pressTaken, false) || com::corvix::components::takenAboveLevel(event)) {
    returningFromUIClick = false;  // the release the flag waited for, taken above the level
    return;
  }
  TRACE("onMouseUp");
  if (!editing) return;
  resetNativeCursor();
  if (scaleDirty && singleSelection()) {
    scaleDirty = false;
    TRACE("save updated scale");
    selectedList.front()->save();
  }
  if (!isSelecting && selectedList.size() > 1) deselectMulti();
  isSelecting = false;
  if (selectIndicator) selectIndicator->set_visible(false);
  if (selectLayer) selectLayer->stopDrag();
  tileStartDragPos.reset();
  if (scalePoint) {
    positionScaleHandle();
    scalePoint.reset();
  }
  if (!world || !world->get_level() || _modalLock) return;
  if (returningFromUIClick) {
    returningFromUIClick = false;
    return;
  }
  const auto pos = pointerPos();
  if (currentTool == EditingTool::Zoom) {
    if (!grid_input::inToolbarBand(pos.y)) handleZoom(0, true);
    return;
  }
  if (currentWindow) {
    currentWindow->set_alpha(1);
    if (!(tutorial && tutorial->get_running())) {
      if (auto window = std::dynamic_pointer_cast<ui::EntityWindow>(currentWindow); window && window->closeOnGridClick)
        window->close();
    }
    return;
  }
  if (draggingTile) {
    // The release may come where no move reported the pointer: the cell is the one the picture is dropped on.
    updateCursorPos();
    dropDraggingTile();
    return;
  }
  TRACE("world.stopDrag mouse up");
  world->stopDrag();
  worldDragging = false;
  if (selectLayer) {
    selectLayer->set_x(world->get_x());
    selectLayer->set_y(world->get_y());
    selectLayer->set_scaleX(world->get_scaleX());
    selectLayer->set_scaleY(world->get_scaleY());
  }
  if (worldStartDragPos && distance(pos, *worldStartDragPos) > DRAG_THRESHOLD) {
    buildGrid();
    dragOffsetX = num::add(dragOffsetX, num::toInt(pos.x - worldStartDragPos->x));
    dragOffsetY = num::add(dragOffsetY, num::toInt(pos.y - worldStartDragPos->y));
    worldStartDragPos.reset();
    return;
  }
  worldStartDragPos.reset();
  if (_clone) {
    TRACE("DONE CLONING");
    saveClones();
    cloneList.reset();
    return;
  }
  if (grid_input::inToolbarBand(pos.y) || currentWindow) return;
  if (singleSelection() && currentTool == EditingTool::Pointer) {
    if (editMenu) editMenu->show();
    return;
  }
  if (tutorial && tutorial->get_running() && !tutorial->isValidClick(num::toInt(pos.x), num::toInt(pos.y))) return;
  if (cursor && cursor->get_visible() && createMenu) createMenu->show();
}

void Grid::onMouseWheel(platform::events::MouseEvent& event) {
  if (currentWindow || !world) return;
  if (selectedList.size() == 1) {
    deselect();
  } else if (selectedList.size() > 1) {
    deselectMulti();
  }
  const double s = world->get_scaleX();
  handleZoom(event.get_delta() > 0 ? s + s * grid_input::kWheelStep : s - s * grid_input::kWheelStep);
  // The pointer stays put while the level grows or shrinks under it: what comes under it is hovered as a move
  // onto it would, also the entity the wheel just let go.
  hoverUnderPointer();
}

// --- zoom ---

void Grid::handleZoom(double delta, bool up) {
  if (!world || world->get_scaleX() == 0 || world->get_scaleY() == 0) return;
  const double cx = RunState::WIDTH / 2.0;
  const double cy = RunState::HEIGHT / 2.0;
  // Scales the world about the stage centre, the cursor alike.
  const auto zoomTo = [&](double z) {
    world->set_x(cx + (world->get_x() - cx) * z / world->get_scaleX());
    world->set_y(cy + (world->get_y() - cy) * z / world->get_scaleY());
    world->set_scaleX(z);
    world->set_scaleY(z);
    if (cursor) {
      cursor->set_scaleX(z);
      cursor->set_scaleY(z);
    }
  };
  if (up) {
    if (worldStartDragPos && distance(pointerPos(), *worldStartDragPos) < DRAG_THRESHOLD) zoomTo(1);
    buildGrid();
    worldStartDragPos.reset();
    return;
  }
  if (!worldStartDragPos && delta == 0) return;
  double z = delta;
  if (worldStartDragPos) {
    const auto pos = pointerPos();
    const double dx = (pos.x - worldStartDragPos->x) / grid_input::kZoomDragPixels;
    const double dy = (worldStartDragPos->y - pos.y) / grid_input::kZoomDragPixels;  // up zooms in
    switch (worldStartDragDir) {
      case ZoomDragDir::Horizontal: z = dx; break;
      case ZoomDragDir::Vertical: z = dy; break;
      case ZoomDragDir::Pending:
        // The first move only picks the axis.
        worldStartDragDir = std::abs(dx) > std::abs(dy) ? ZoomDragDir::Horizontal : ZoomDragDir::Vertical;
        return;
    }
    z += worldStartDragScale;
  }
  zoomTo(std::min(grid_input::kZoomMax, std::max(grid_input::kZoomMin, z)));
  buildGrid();
  updateCursorPos();
}

void Grid::resetZoom() {
  worldStartDragPos = pointerPos();
  handleZoom(0, true);
}

void Grid::clickHole() { returningFromUIClick = true; }
