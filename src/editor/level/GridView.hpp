#pragma once
// The grid's display over the level: the placement cursor and the cell under it, the scale handle, the
// placement indicators, the scroll-area frame, the select layer and the band's outline, the wheel menus and
// the window open on the grid. The grid's parts draw through it and read where the pointer is; it knows
// none of them.
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "editor/level/EditingTool.hpp"
#include "platform/events/Listener.hpp"
#include "platform/geom/Point.hpp"
#include "platform/geom/Rectangle.hpp"

namespace core {
class Entity;
class EntityClass;
}  // namespace core
namespace game {
class Level;
class World;
}  // namespace game
namespace platform::display {
class DisplayObject;
class GlowFilter;
class Shape;
class Sprite;
}  // namespace platform::display
namespace com::corvix::components {
class Label;
class WheelMenu;
}  // namespace com::corvix::components
namespace ui {
class Tutorial;
}

class GridView {
 public:
  // Every display object here is a child of the host, the grid.
  explicit GridView(platform::display::Sprite& host);

  // The scroll-area frame, the indicators, the scale handle and the cursor, in that stacking order.
  void buildCursorLayers(const std::shared_ptr<core::EntityClass>& clone);
  // A wheel menu of the labels on the grid, answering with the listener.
  std::shared_ptr<com::corvix::components::WheelMenu> makeMenu(std::int32_t items,
                                                               std::initializer_list<const char*> labels,
                                                               const platform::events::Listener& onPick,
                                                               const char* name);
  // The select layer and the band's outline, above the menus.
  void buildSelectLayers();

  // The cell's outline under the pointer and, while clone painting, the painted class's picture.
  void buildCursor(const std::shared_ptr<core::EntityClass>& clone);
  // The cursor to the cell under the pointer, or to the cell nearest to the dragged picture's origin.
  void updateCursorPos(const platform::display::Sprite* dragged);
  bool set_cursorVisible(bool v);
  // The page's cursor of the tool; the cell cursor shows for the pointer tool only.
  void resetNativeCursor();
  // The stage's pointer in design pixels (divided by the screen density above 1).
  platform::geom::Point pointerPos() const;
  // The stage's pointer in stage pixels, as the display objects' conversions take it.
  platform::geom::Point stagePointer() const;
  // The create or edit menu shows.
  bool menuShown() const;
  // A wheel menu or a window is open on the grid.
  bool isEntityWindowOpen() const;
  // The select layer over the world, at its position and scale.
  void resetSelectLayer();
  // The open window over the entity's picture (or the cursor's cell without one); its presses and releases
  // go to `windowPress`.
  void arrangeEntityWindow(const std::shared_ptr<core::Entity>& entity);
  // The create menu with "Paste" among its items, once something has been copied.
  void updateWheelMenus();
  // A reference to a part of the grid that keeps the grid alive, for replies that must not outlive it.
  template <class Part>
  std::shared_ptr<Part> alongside(Part* part) const {
    return std::shared_ptr<Part>(life(), part);
  }
  std::shared_ptr<void> life() const;

  // The level the grid edits, or none.
  std::shared_ptr<game::Level> level() const;
  // The level the grid edits, or none with a trace naming the step that needs one.
  std::shared_ptr<game::Level> editedLevel(const char* step) const;

  // The frame of the camera's scroll area over the current level; the caller's rectangle is in cells and
  // comes back in pixels. None hides the frame.
  static platform::geom::Rectangle* showScrollArea(const std::shared_ptr<platform::display::Sprite>& frame,
                                                   platform::geom::Rectangle* r);
  // Has the controller redraw the editor background, which follows the cell size.
  static void buildGrid();

  platform::display::Sprite& host;
  std::shared_ptr<game::World> world;
  EditingTool currentTool = EditingTool::Pointer;
  bool editing = true;
  // The scale handle's press, wired when the handle is made, and the create menu's pick.
  platform::events::Listener scalePress;
  platform::events::Listener createPick;
  // A press or release on a window open on the grid: the interface's, not the level's.
  platform::events::Listener windowPress;

  std::shared_ptr<platform::display::Shape> bgOn;
  std::shared_ptr<platform::display::Sprite> cursor;
  std::shared_ptr<platform::display::Sprite> cursorChild;
  std::shared_ptr<platform::display::Sprite> proximityDisplay;
  std::shared_ptr<platform::display::Sprite> raycastDisplay;
  std::shared_ptr<platform::display::Sprite> scrollDisplay;
  std::shared_ptr<platform::display::Sprite> scaleHandle;
  std::shared_ptr<platform::display::Sprite> selectLayer;
  std::shared_ptr<platform::display::Sprite> selectIndicator;
  std::shared_ptr<platform::display::GlowFilter> blueGlow;
  std::shared_ptr<platform::display::GlowFilter> multiglow;
  std::shared_ptr<com::corvix::components::Label> posLabel;
  std::shared_ptr<com::corvix::components::WheelMenu> createMenu;
  std::shared_ptr<com::corvix::components::WheelMenu> editMenu;
  std::shared_ptr<com::corvix::components::WheelMenu> selectMenu;
  // The entity window open on the grid (a pop-up); it keeps the clipboard keys while it is open.
  std::shared_ptr<platform::display::DisplayObject> currentWindow;
  std::shared_ptr<ui::Tutorial> tutorial;

  // Where the pointer is: in stage pixels (or the dragged picture's origin), and the cell under it with its
  // corner in the grid's coordinates.
  platform::geom::Point mousePointer{0, 0};
  std::int32_t selectX = 0;
  std::int32_t selectY = 0;
  std::int32_t cellX = 0;
  std::int32_t cellY = 0;
};
