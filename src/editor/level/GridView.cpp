/*
 * Builds the display layers the grid draws over the level and keeps them in step with the world as
 * it moves and scales. The cursor position is worked out from the pointer, or from a dragged
 * sprite, into a cell (cellX, cellY) and a place in the host (selectX, selectY), which windows use
 * as their anchor. Layers stack in the order they are added to the host, so the build order
 * decides what lies on top. The menus, the current window and the current tool are shared state
 * that decides whether the cursor moves and shows.
 */
#include "editor/level/GridView.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/level/GridTool.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/app/PageBridge.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/GlowFilter.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/PopUp.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/WheelMenu.hpp"

namespace grid_view {

constexpr std::uint32_t kHandleColor = 0x74B9FF;
constexpr double kHandleSize = 12;

// The page cursor of each tool, by the tool's index; none restores the page's own.
constexpr std::array<const char*, 4> kCursorNames{nullptr, "hand", "select", "zoom"};

// Doubles as the mark that the menu with Paste is already in place; updateWheelMenus compares
// against it.
const char* const kCreateMenu2 = "createMenu2";

bool shown(const std::shared_ptr<com::corvix::components::WheelMenu>& menu) { return menu && menu->get_visible(); }
// floor(v + 0.5): halves go up, also below zero.
double roundHalfUp(double v) { return std::floor(v + 0.5); }

}  // namespace grid_view

namespace num = platform::system::num;
using platform::display::Shape;
using platform::display::Sprite;

GridView::GridView(Sprite& h) : host(h) {}

void GridView::buildCursorLayers(const std::shared_ptr<core::EntityClass>& clone) {
  using com::corvix::components::Label;
  scrollDisplay = std::make_shared<Sprite>();
  scrollDisplay->set_alpha(0.7);
  scrollDisplay->set_visible(false);
  host.addChild(scrollDisplay);
  scrollDisplay->set_name("scrollDisplay");

  // The cursor builder's first run puts the indicators and the scale handle below the cursor.
  cursor = std::make_shared<Sprite>();
  posLabel = Label::create(nullptr, 0, 0, "");
  // The cursor must exist before this call, or buildCursor stops after making the indicators. The
  // label goes in afterwards so that it lies above the cell outline.
  buildCursor(clone);
  cursor->addChild(posLabel);
  // The cursor sits under the pointer all the time; taking no mouse events lets hits reach the
  // entities below it.
  cursor->set_mouseEnabled(false);
  cursor->set_mouseChildren(false);
  host.addChild(cursor);
  cursor->set_name("cursor");
}

std::shared_ptr<com::corvix::components::WheelMenu> GridView::makeMenu(std::int32_t items,
                                                                      std::initializer_list<const char*> labels,
                                                                      const platform::events::Listener& onPick,
                                                                      const char* name) {
  using com::corvix::components::WheelMenu;
  // shared_from_this needs a host already owned by a shared_ptr, so no menu can be made from
  // within the host's constructor.
  const auto self = std::static_pointer_cast<platform::display::DisplayObjectContainer>(host.shared_from_this());
  auto m = WheelMenu::create(self, items, 80, 44, 10, onPick);
  std::int32_t i = 0;
  for (const char* label : labels) m->setItem(i++, std::string(label));
  host.addChild(m);
  m->set_name(name);
  return m;
}

void GridView::buildSelectLayers() {
  selectLayer = std::make_shared<Sprite>();
  selectLayer->set_filters({multiglow});
  host.addChild(selectLayer);
  selectLayer->set_visible(false);
  // Hidden until a rubber band draws: a visible one refuses Backspace ("skip delete while selecting").
  selectIndicator = std::make_shared<Sprite>();
  selectIndicator->set_visible(false);
  host.addChild(selectIndicator);
}

// --- cursor ---

void GridView::buildCursor(const std::shared_ptr<core::EntityClass>& clone) {
  // The first call makes the indicators and the handle, so they lie below the cursor the constructor adds next.
  if (!proximityDisplay) {
    proximityDisplay = std::make_shared<Sprite>();
    proximityDisplay->set_alpha(0.3);
    host.addChild(proximityDisplay);
  }
  if (!raycastDisplay) {
    raycastDisplay = std::make_shared<Sprite>();
    raycastDisplay->set_alpha(0.8);
    raycastDisplay->set_visible(false);
    host.addChild(raycastDisplay);
  }
  if (!scaleHandle) {
    scaleHandle = std::make_shared<Sprite>();
    auto fill = std::make_shared<Shape>();
    fill->get_graphics().beginFill(grid_view::kHandleColor, 1);
    fill->get_graphics().drawRect(0, 0, grid_view::kHandleSize, grid_view::kHandleSize);
    fill->get_graphics().endFill();
    fill->set_alpha(0.4);
    scaleHandle->addChild(fill);
    scaleHandle->get_graphics().lineStyle(2, grid_view::kHandleColor);
    scaleHandle->get_graphics().drawRect(0, 0, grid_view::kHandleSize, grid_view::kHandleSize);
    // The handle is made once, so scalePress has to be set before the first call.
    scaleHandle->addEventListener(platform::events::MouseEvent::MOUSE_DOWN, scalePress);
    scaleHandle->set_visible(false);
    host.addChild(scaleHandle);
  }
  if (!cursor) {
    TRACE("cannot build the cursor before the grid");
    return;
  }
  // The previous clone picture goes first, so that switching clones does not stack pictures in the
  // cursor.
  if (cursorChild && cursorChild->get_parent().get() == cursor.get()) cursor->removeChild(cursorChild);
  if (!bgOn) {
    bgOn = std::make_shared<Shape>();
    cursor->addChild(bgOn);
  }
  auto& g = bgOn->get_graphics();
  // The shape is kept between calls, so the old outline is wiped before one is drawn for the
  // current cell size.
  g.clear();
  g.lineStyle(1, static_cast<std::uint32_t>(com::corvix::components::Style::CURSOR));
  const double s = RunState::cellSize;
  g.drawRect(1, 1, s - 1, s - 1);
  bgOn->set_visible(false);  // the pointer-move handler shows it over empty cells

  cursorChild = nullptr;
  // Without a clone the cursor is left as the plain cell outline.
  if (!clone) return;
  cursorChild = std::make_shared<Sprite>();
  cursor->addChild(cursorChild);
  const auto& image = clone->get_image();
  if (!image) {
    TRACE("clone cursor without a class image");
    return;
  }
  cursorChild->addChild(std::make_shared<platform::display::Bitmap>(image->get_bitmapData()));
  TRACE("CLONE CURSOR - X:" + num::numberToString(image->get_x()) + " Y:" + num::numberToString(image->get_y()));
}

void GridView::updateCursorPos(const Sprite* dragged) {
  // The cursor stays put while a wheel menu is open.
  if (menuShown()) return;
  auto stage = host.get_stage();
  if (!stage || !world || !cursor) return;
  // The cell size divides every coordinate below, so zero or less ends the update with the old
  // cell kept.
  const double s = RunState::cellSize;
  if (s <= 0) {
    TRACE("no cursor without a cell size");
    return;
  }
  // A dragged entity snaps by its origin to the nearest cell; the pointer to the cell that holds it.
  mousePointer = dragged ? dragged->localToGlobal({0, 0}) : platform::geom::Point{stage->get_mouseX(), stage->get_mouseY()};
  const auto p = world->globalToLocal(mousePointer);
  // With cells of 32, a pointer at 50 gives floor(1.56) = 1, so x = 32, while a dragged origin at
  // 50 rounds to 2, so x = 64. A pointer at -10 lands in cell -1, because floor goes down below
  // zero too.
  const double x = dragged ? grid_view::roundHalfUp(p.x / s) * s : std::floor(p.x / s) * s;
  const double y = dragged ? grid_view::roundHalfUp(p.y / s) * s : std::floor(p.y / s) * s;
  // x is already a multiple of the cell size; rounding the quotient keeps a tiny division error
  // from giving the neighbouring cell.
  cellX = num::toInt(grid_view::roundHalfUp(x / s));
  cellY = num::toInt(grid_view::roundHalfUp(y / s));
  // Going through stage coordinates brings in the world's pan and scale, so the cursor covers the
  // cell where it is drawn now.
  const auto local = host.globalToLocal(world->localToGlobal({x, y}));
  selectX = num::toInt(local.x);
  selectY = num::toInt(local.y);
  cursor->set_x(selectX);
  cursor->set_y(selectY);
  // Over the toolbar no click places anything: the cell's coordinates would only stand over the bar's hints.
  if (posLabel) posLabel->set_visible(dragged || !GridTool::inToolbarBand(pointerPos().y));
}

bool GridView::set_cursorVisible(bool v) {
  if (cursor) cursor->set_visible(v);
  return v;
}

void GridView::resetNativeCursor() {
  if (platform::app::PageBridge::available()) {
    // The tool's value is the index, so a new tool needs its own entry in kCursorNames, in the
    // same order.
    const char* name = grid_view::kCursorNames[static_cast<std::size_t>(currentTool)];
    platform::app::PageBridge::call("setCursor", name ? platform::Dynamic(std::string(name)) : platform::Dynamic());
  }
  set_cursorVisible(currentTool == EditingTool::Pointer);
}

platform::geom::Point GridView::pointerPos() const {
  auto stage = host.get_stage();
  if (!stage) return {0, 0};
  // Converts to design pixels, the units of the toolbar strip: at density 2 a mouse x of 300
  // becomes 150. Densities up to 1 leave the position as it is.
  const double d = RunState::screenDensity;
  return d <= 1.0 ? platform::geom::Point{stage->get_mouseX(), stage->get_mouseY()}
                  : platform::geom::Point{stage->get_mouseX() / d, stage->get_mouseY() / d};
}

platform::geom::Point GridView::stagePointer() const {
  const auto stage = host.get_stage();
  // Raw stage coordinates, not divided by the screen density as pointerPos does, so the two must
  // not be mixed.
  return stage ? platform::geom::Point(stage->get_mouseX(), stage->get_mouseY()) : platform::geom::Point(0, 0);
}

bool GridView::menuShown() const { return grid_view::shown(createMenu) || grid_view::shown(editMenu); }

bool GridView::isEntityWindowOpen() const {
  // An open create or edit menu counts as a window here, which is what holds back hovering,
  // pressing and deselecting entities during a menu.
  return (createMenu && createMenu->get_visible()) || (editMenu && editMenu->get_visible()) || currentWindow != nullptr;
}

void GridView::resetSelectLayer() {
  if (!world) return;
  // Entity images moved onto this layer leave the world's transform behind; copying its place and
  // scale keeps them drawn where they stood. It has to be repeated after the world pans or zooms.
  selectLayer->set_x(world->get_x());
  selectLayer->set_y(world->get_y());
  selectLayer->set_scaleX(world->get_scaleX());
  selectLayer->set_scaleY(world->get_scaleY());
}

void GridView::arrangeEntityWindow(const std::shared_ptr<core::Entity>& entity) {
  if (!currentWindow) return;
  currentWindow->addEventListener(platform::events::MouseEvent::MOUSE_DOWN, windowPress);
  currentWindow->addEventListener(platform::events::MouseEvent::MOUSE_UP, windowPress);
  platform::geom::Rectangle rect;
  const auto image = entity ? entity->get_image() : nullptr;
  if (image) {
    platform::geom::Point p = image->localToGlobal(platform::geom::Point(0, 0));
    if (RunState::screenDensity > 1.0) {
      p.x /= RunState::screenDensity;
      p.y /= RunState::screenDensity;
    }
    // The target rectangle is in design pixels: the corner has the density divided out, and the
    // size follows the world's scale, so a picture 40 wide at scale 0.5 gives 20.
    rect = {p.x, p.y, image->get_width() * world->get_scaleX(), image->get_height() * world->get_scaleY()};
    TRACE(">> TARGET object rect - x:" + num::numberToString(rect.x) + " y:" + num::numberToString(rect.y) +
          " w:" + num::numberToString(rect.width) + " h:" + num::numberToString(rect.height));
  } else {
    // With no entity picture to point at, the window aims at the cell the cursor was last placed
    // on.
    rect = {static_cast<double>(selectX), static_cast<double>(selectY), static_cast<double>(RunState::cellSize),
            static_cast<double>(RunState::cellSize)};
  }
  if (const auto popUp = std::dynamic_pointer_cast<ui::PopUp>(currentWindow)) popUp->set_targetRect(rect);
}

void GridView::updateWheelMenus() {
  using com::corvix::components::WheelMenu;
  // Later calls stop here, so the menu is replaced once however often this runs.
  if (createMenu && createMenu->get_name() == grid_view::kCreateMenu2) return;
  if (createMenu && createMenu->get_parent().get() == &host) host.removeChild(createMenu);
  const auto self = std::static_pointer_cast<platform::display::DisplayObjectContainer>(host.shared_from_this());
  createMenu = WheelMenu::create(self, 3, 80, 44, 10, createPick);
  createMenu->setItem(0, std::string("Cancel"));
  createMenu->setItem(1, std::string("Paste"));
  createMenu->setItem(2, std::string("Create"));
  createMenu->set_name(grid_view::kCreateMenu2);
  // Added only when creation has not already put it in the host.
  if (createMenu->get_parent().get() != &host) host.addChild(createMenu);
}

// Holding the returned pointer keeps the host alive, without the holder knowing its type.
std::shared_ptr<void> GridView::life() const { return host.shared_from_this(); }

std::shared_ptr<game::Level> GridView::level() const { return world ? world->get_level() : nullptr; }

std::shared_ptr<game::Level> GridView::editedLevel(const char* step) const {
  auto found = level();
  // The step completes the traced sentence, so it reads as a verb phrase. The caller still gets
  // null and must check for it.
  if (!found) TRACE(std::string("ERROR - no level to ") + step);
  return found;
}

// --- scroll area ---

platform::geom::Rectangle* GridView::showScrollArea(const std::shared_ptr<Sprite>& frame, platform::geom::Rectangle* r) {
  using com::corvix::components::Style;
  constexpr double kMarginX = 264;
  constexpr double kMarginY = 64;
  constexpr double kOffsetX = 64;
  const auto& world = game::World::_instance;
  const auto level = world ? world->get_level() : nullptr;
  if (!frame || !level) {
    TRACE("no level to show the scroll area over");
    return r;
  }
  // A null rectangle ends the display: frame and level return to full scale, the level to its
  // origin, and the frame is hidden.
  if (!r) {
    frame->set_scaleX(1);
    frame->set_scaleY(1);
    level->set_scaleX(1);
    level->set_scaleY(1);
    level->set_x(0);
    level->set_y(0);
    frame->set_visible(false);
    return r;
  }
  const double cell = RunState::cellSize;
  const double w = r->width * cell, h = r->height * cell, x = r->x * cell, y = r->y * cell;
  // Checked before anything changes, so a rejected area leaves the frame, the level and the
  // caller's rectangle as they were.
  if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(x) || !std::isfinite(y)) {
    TRACE("scroll area out of range - not shown");
    return r;
  }
  frame->set_visible(true);
  auto& g = frame->get_graphics();
  g.clear();
  g.lineStyle(4, static_cast<std::uint32_t>(Style::HIGHLIGHT1));
  // The caller's rectangle is overwritten: it comes in as cells and goes out as pixels, so the
  // same object must not be passed in again as cells.
  r->width = w;
  r->height = h;
  r->x = x;
  r->y = y;
  g.drawRect(0, 0, r->width, r->height);

  // Fitted to the stage, never enlarged.
  double factor = 1;
  const double roomX = RunState::WIDTH - kMarginX;
  const double roomY = RunState::HEIGHT - kMarginY;
  // The tighter side wins so that both fit. On an 800 by 600 stage the room is 536 by 536: an area
  // of 1072 by 670 gives 0.5 and 0.8, and 0.5 is used.
  if (r->width > roomX) factor = roomX / r->width;
  if (r->height > roomY) factor = std::min(factor, roomY / r->height);
  frame->set_scaleX(factor);
  frame->set_scaleY(factor);
  level->set_scaleX(factor);
  level->set_scaleY(factor);
  // Centring reads the frame's size after the scale is set, so the fitted size is what gets
  // centred.
  frame->set_x((RunState::WIDTH - frame->get_width()) / 2 + kOffsetX);
  frame->set_y((RunState::HEIGHT - frame->get_height()) / 2);
  const double worldX = world ? world->get_x() : 0;
  const double worldY = world ? world->get_y() : 0;
  // Taking off the world's position turns the frame's place into the level's. For an area starting
  // 3 cells left of the level's origin, with cells of 32 and factor 0.5, the level moves 48 right,
  // putting the area's left edge on the frame's.
  level->set_x(frame->get_x() - worldX + std::abs(r->x) * factor);
  level->set_y(frame->get_y() - worldY + std::abs(r->y) * factor);
  return r;
}

void GridView::buildGrid() {
  // Needs no grid instance, so a tool can ask for the redraw directly once a world drag ends.
  RunHooks::controller().drawBackground();
}
