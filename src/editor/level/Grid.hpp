#pragma once
// The level editor's canvas over the running world. Every run builds one, because the running game reads two
// values it keeps: the game's cell size (RunState::cellSize) and the editing layer (RunState::editingLayer).
// Its tools work only while editing is enabled, which a play-only run never does.
//
// The grid is the owner of its parts, each an object of its own file: the display (GridView: cursor, menus,
// select layer, scroll-area frame), the selection (GridSelection) with its rubber band (RubberBand), the drag
// of one entity (EntityDrag) and of the world (WorldPan), clone painting (ClonePainter), the clipboard
// (LevelClipboard), the selection's edits on the level (SelectionEdits), the wheel menus (GridMenus), the
// scale handle (ScaleHandle), the placement indicators (PlacementIndicators) and the pointer input with its
// tools (GridInput: PointerTool, HandTool, SelectTool, ZoomTool over GridTool). The grid builds them, wires
// their listeners, reaches the toolbar and the tutorial for them, and keeps the entry points and the state
// the editor and its tests use, forwarding to the part that holds them.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "editor/level/ClonePainter.hpp"
#include "editor/level/EditingTool.hpp"
#include "editor/level/EntityDrag.hpp"
#include "editor/level/EntityWindow.hpp"
#include "editor/level/GridInput.hpp"
#include "editor/level/GridMenus.hpp"
#include "editor/level/GridOwner.hpp"
#include "editor/level/GridSelection.hpp"
#include "editor/level/GridView.hpp"
#include "editor/level/LevelClipboard.hpp"
#include "editor/level/PlacementIndicators.hpp"
#include "editor/level/RubberBand.hpp"
#include "editor/level/ScaleHandle.hpp"
#include "editor/level/SelectionEdits.hpp"
#include "editor/level/WorldPan.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/Event.hpp"
#include "platform/geom/Point.hpp"
#include "platform/geom/Rectangle.hpp"

namespace platform::display {
class Stage;
}  // namespace platform::display
namespace platform::events {
class MouseEvent;
}
namespace ui {
class Toolbar;
}  // namespace ui

class Grid : public platform::display::Sprite, public ui::EntityWindowHost, public GridOwner {
 public:
  using EntityPtr = std::shared_ptr<core::Entity>;
  using ClassPtr = std::shared_ptr<core::EntityClass>;
  using ClipboardRow = LevelClipboard::ClipboardRow;
  using DraggingTile = EntityDrag::DraggingTile;
  using CloneList = ClonePainter::CloneList;

  // --- statics ---
  static constexpr double DRAG_THRESHOLD = WorldPan::DRAG_THRESHOLD;
  static constexpr std::int32_t LAYER_BG = 0;
  static constexpr std::int32_t LAYER_FG = 1;
  static constexpr std::int32_t LAYER_UI = 2;
  static constexpr std::int32_t stren = 128;  // glow strength
  static constexpr std::int32_t qual = 4;     // glow quality
  static constexpr std::int32_t outline = 7;  // glow blur, both axes
  static constexpr double aleph = 1.0;        // glow alpha
  // The session's tool bar (attached by nothing in an exported game) and level editor (the first grid built).
  static std::shared_ptr<ui::Toolbar>& toolbar();
  static std::shared_ptr<Grid>& instance();

  // The grid over the world with the given cell size (which becomes the run's cell size, its half left as
  // it is); the first one becomes `instance`.
  static std::shared_ptr<Grid> create(const std::shared_ptr<game::World>& world, std::int32_t size);
  Grid();  // use create()

  static std::int32_t get_size();
  // The game's cell size: stores it with its half and has `instance` rebuild its cursor.
  static std::int32_t set_size(std::int32_t v);
  static std::int32_t get_halfSize();

  static std::int32_t get_editingLayer();
  // Fades the layers that are not edited; without a level whose renderer has sprite layers it changes
  // nothing, not even the stored layer.
  static std::int32_t set_editingLayer(std::int32_t v);
  static void flashUILayer();
  // v divided by 32 to the nearest whole number (halves up), times 32.
  static std::int32_t nearest32(double v);

  // Placement indicators of the proximity and ray-cast blocks' settings, drawn on `instance`.
  static std::int32_t get_proximitySize() { return _proxSize; }
  static std::int32_t set_proximitySize(std::int32_t v);
  static std::int32_t get_proximityShape() { return _proxShape; }
  static std::int32_t set_proximityShape(std::int32_t v);
  static void drawProximity();
  static void rayCastIndicator(std::int32_t length, std::int32_t angle);

  // Statics back to their start values (tests).
  static void resetStatics();

  // --- properties ---
  bool set_cursorVisible(bool v);
  // Shows the camera's scroll area over the level (none hides it). The caller's rectangle is in cells and
  // comes back in pixels.
  platform::geom::Rectangle* set_scrollArea(platform::geom::Rectangle* r);
  const ClassPtr& get_clone() const { return painter_.get_clone(); }
  const ClassPtr& set_clone(const ClassPtr& v);
  bool get_modalLock() const { return input_.modalLock; }
  bool set_modalLock(bool v);
  bool get_enabled() const { return _enabled; }
  bool set_enabled(bool v);

  // --- the object and its hooks ---
  void editLevel(bool flag);
  void onLevelLoad();
  void onLevelUnload();
  void showTutorial();
  void hideTutorial();
  void hideHint() {}
  // Has the controller redraw the editor background, which follows the cell size.
  void buildGrid();

  // --- tools, cursor and scale handle ---
  void selectTool(EditingTool tool);
  void resetNativeCursor();
  void buildCursor();
  void updateCursorPos();
  void onScaleMouseDown(platform::events::MouseEvent& event);
  void positionScaleHandle();
  void updateScale();

  // --- pointer input, world drag and zoom ---
  void onMouseDown(platform::events::MouseEvent& event);
  void onMouseMove(platform::events::MouseEvent& event);
  void onMouseUp(platform::events::MouseEvent& event);
  void onMouseWheel(platform::events::MouseEvent& event);
  void resetZoom();
  void clickHole() override;

  // --- hovering and dragging entities ---
  void onEntityMouseOver(platform::events::MouseEvent& event);
  void onEntityMouseDown(platform::events::MouseEvent& event);
  void onEntityMouseOut(platform::events::MouseEvent& event);
  // The hover selection let go as leaving its cell does, with nothing kept to bring back: the pointer is
  // elsewhere once a modal window or live play is over.
  void dropHover();
  void checkForTileDrag();
  void dropDraggingTile();
  void arrangeEntityWindow(const EntityPtr& entity);

  // --- selection ---
  void deselect();
  void reselect();
  void deselectMulti();
  void updateSelectList(const std::vector<EntityPtr>& list);
  void handleSelect();
  void findSelectedEntities();
  void onSelectLayerMouseOver(platform::events::MouseEvent& event);
  void onSelectLayerMouseDown(platform::events::MouseEvent& event);
  void onSelectLayerMouseUp(platform::events::MouseEvent& event);

  // --- clone painting ---
  // The stroke's clone of the cell under the cursor, made when the stroke has none there yet.
  void paintCell();
  void saveClones();
  // The clone strokes whose save has not been answered yet (tests).
  std::size_t cloneSavesInFlight() const { return painter_.cloneSavesInFlight(); }

  // --- wheel menus, clipboard and delete ---
  void createMenuHandler(platform::events::Event& event);
  void editMenuHandler(platform::events::Event& event);
  void selectMenuHandler(platform::events::Event& event);
  void createNewObject();
  void copySelectionList();
  void paste();
  void deleteSelected();
  // Takes the selection out of the level (releasing it when `cleanup`) and deletes it on the server.
  void deleteMultiSelectList(bool cleanup);
  void deleteFromClipboard(std::int32_t classId);

 private:
  // What the parts and the entity window ask of the grid: the toolbar and the tutorial are the grid's to reach.
  void cloningFailed() override;
  void cloningStarted() override;
  void createWindowOpened(const std::shared_ptr<platform::display::DisplayObject>& window) override;
  // The entity window's Clone: painting starts as from the edit menu, "Done Cloning" on the toolbar.
  void cloneClass(const ClassPtr& eClass) override {
    set_clone(eClass);
    cloningStarted();
  }
  void forgetClass(std::int32_t classId) override { deleteFromClipboard(classId); }
  void fadeToolbar(const platform::geom::Point& pos) override;
  bool tutorialRunning() const override;
  bool tutorialRefuses(const platform::geom::Point& pos) const override;

  // --- the parts, declared before the references below, which bind to their state ---
  GridView view_;
  GridSelection selection_;
  RubberBand band_;
  WorldPan pan_;
  EntityDrag drag_;
  LevelClipboard clipboard_;
  SelectionEdits edits_;
  ClonePainter painter_;
  GridMenus menus_;
  ScaleHandle scale_;
  GridInput input_;
  PlacementIndicators indicators_;

 public:
  // --- the parts' state, as the editor, the launcher and the tests reach it ---
  EditingTool& currentTool;
  bool& editing;
  std::shared_ptr<game::World>& world;
  std::shared_ptr<platform::display::Shape>& bgOn;
  std::shared_ptr<platform::display::Sprite>& cursor;
  std::shared_ptr<platform::display::Sprite>& cursorChild;
  std::shared_ptr<platform::display::Sprite>& proximityDisplay;
  std::shared_ptr<platform::display::Sprite>& raycastDisplay;
  std::shared_ptr<platform::display::Sprite>& scrollDisplay;
  std::shared_ptr<platform::display::Sprite>& scaleHandle;
  std::shared_ptr<platform::display::Sprite>& selectLayer;
  std::shared_ptr<platform::display::Sprite>& selectIndicator;
  std::shared_ptr<platform::display::GlowFilter>& blueGlow;
  std::shared_ptr<platform::display::GlowFilter>& multiglow;
  std::shared_ptr<com::corvix::components::Label>& posLabel;
  std::shared_ptr<com::corvix::components::WheelMenu>& createMenu;
  std::shared_ptr<com::corvix::components::WheelMenu>& editMenu;
  std::shared_ptr<com::corvix::components::WheelMenu>& selectMenu;
  std::shared_ptr<platform::display::DisplayObject>& currentWindow;
  std::shared_ptr<ui::Tutorial>& tutorial;
  std::int32_t& selectX;
  std::int32_t& selectY;
  std::int32_t& cellX;
  std::int32_t& cellY;
  std::vector<EntityPtr>& selectedList;
  std::vector<EntityPtr>& prevSelectedList;
  bool& isSelecting;
  std::optional<platform::geom::Rectangle>& selectedRect;
  std::optional<platform::geom::Rectangle>& selectedRectCache;
  platform::geom::Rectangle& drawRect;
  std::optional<platform::geom::Point>& worldStartDragPos;
  bool& worldDragging;
  std::int32_t& dragOffsetX;
  std::optional<DraggingTile>& draggingTile;
  std::optional<platform::geom::Point>& tileStartDragPos;
  platform::geom::Point& pointCache;
  std::vector<ClipboardRow>& clipboard;
  // The pasted entities waiting for their server ids; while set, no further paste is sent.
  std::optional<std::vector<EntityPtr>>& awaitingIds;
  std::optional<CloneList>& cloneList;
  std::shared_ptr<edits::Request>& selectClient;  // moves and deletes of the selection
  std::optional<platform::geom::Point>& selectLayerStartDragPos;
  std::optional<platform::geom::Point>& scalePoint;
  bool& scaleDirty;
  bool& returningFromUIClick;


 private:
  void build(const std::shared_ptr<game::World>& world, std::int32_t size);
  // The editing listeners on the stage, toolbar, select layer and level added (on) or removed, and those of
  // the current level's render surface alone (false, traced, without one).
  void hookEditing(platform::display::Stage& stage, bool on);
  bool hookLevelSurface(bool on);
  // The pointer-ray pulse while the ray-cast indicator shows.
  void animateRay(platform::events::Event& event);

  static std::int32_t _proxSize;
  static std::int32_t _proxShape;

  bool _enabled = false;
};
