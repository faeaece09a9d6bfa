#pragma once
// The level editor's canvas over the running world: placement cursor, selection, wheel menus, the scroll-area
// frame and the requests of the editor's entity edits. Every run builds one, because the running game
// reads two values it keeps: the game's cell size (RunState::cellSize) and the editing layer
// (RunState::editingLayer). Its tools work only while editing is enabled, which a play-only run never does.
//
// The grid's work is split by concern: Grid.cpp (object, hooks, editing layers, scroll area, placement
// indicators), GridInput.cpp (tools, cursor, scale handle, pointer input and zoom), GridSelection.cpp
// (hovering, dragging entities, rubber band, moving the multi-selection) and GridEdits.cpp (clone painting,
// wheel menus, clipboard, delete and the replies of the grid's edits).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/shell/LevelEditing.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/Event.hpp"
#include "platform/geom/Point.hpp"
#include "platform/geom/Rectangle.hpp"

namespace core {
class Entity;
class EntityClass;
}  // namespace core
namespace game {
class World;
}
namespace edits {
class Request;
}
namespace server {
class RESTClientEvent;
}  // namespace server
namespace platform::display {
class GlowFilter;
class Shape;
class Stage;
}  // namespace platform::display
namespace platform::events {
class MouseEvent;
}
namespace com::corvix::components {
class Label;
class WheelMenu;
}  // namespace com::corvix::components
namespace ui {
class Toolbar;
class Tutorial;
}  // namespace ui

enum class ZoomDragDir { Vertical = 0, Horizontal = 1, Pending = 2 };

// The name of a tool or drag axis as traces print it ("Pointer", "Horizontal"…).
const char* toString(EditingTool tool);
const char* toString(ZoomDragDir dir);

class Grid : public platform::display::Sprite {
 public:
  using EntityPtr = std::shared_ptr<core::Entity>;
  using ClassPtr = std::shared_ptr<core::EntityClass>;

  // One copied placement: the cell and the class, nothing else of the entity.
  struct ClipboardRow {
    std::int32_t gx = 0;
    std::int32_t gy = 0;
    ClassPtr eClass;
  };
  // The entity being dragged and the sprite that carries its image under the pointer.
  struct DraggingTile {
    EntityPtr entity;
    std::shared_ptr<platform::display::Sprite> sprite;
  };
  // The entities of one clone stroke by cell key ("c/r"), in the order the stroke made them.
  using CloneList = std::vector<std::pair<std::string, EntityPtr>>;

  // --- statics ---
  static const double DRAG_THRESHOLD;  // pixels, from the start-up density (1.0): 20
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
  // Completion of the interface layer's fade: back to full opacity, in play mode only.
  static void alphaUpdatComplete();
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
  const ClassPtr& get_clone() const { return _clone; }
  const ClassPtr& set_clone(const ClassPtr& v);
  bool get_modalLock() const { return _modalLock; }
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
  void checkForWorldDrag();
  void handleZoom(double delta, bool up = false);
  void resetZoom();
  void clickHole();

  // --- hovering and dragging entities ---
  void onEntityMouseOver(platform::events::MouseEvent& event);
  void onEntityMouseDown(platform::events::MouseEvent& event);
  void onEntityMouseOut(platform::events::MouseEvent& event);
  // The hover pick of the entity whose picture is the pointer target (as a "mouseOver" on it makes).
  void hoverEntity(const std::shared_ptr<platform::events::EventDispatcher>& target);
  // The hover pick of what lies under a pointer that has not moved (the level moved under it).
  void hoverUnderPointer();
  // The hover selection let go as leaving its cell does, with nothing kept to bring back: the pointer is
  // elsewhere once a modal window or live play is over.
  void dropHover();
  // The entity stands in the cell under the cursor, or its picture is under the pointer.
  bool underPointer(const EntityPtr& entity);
  bool isEntityWindowOpen() const;
  void checkForTileDrag();
  void dropDraggingTile();
  void arrangeEntityWindow(const EntityPtr& entity);

  // --- selection ---
  void deselect();
  void reselect();
  void deselectMulti();
  void resetSelectLayer();
  void updateSelectList(const std::vector<EntityPtr>& list);
  void handleSelect();
  void findSelectedEntities();
  // [multiglow] while the select layer holds an image, else none.
  void refreshSelectFilters();
  void onSelectLayerMouseOver(platform::events::MouseEvent& event);
  void onSelectLayerMouseDown(platform::events::MouseEvent& event);
  void onSelectLayerMouseUp(platform::events::MouseEvent& event);
  // A reply to the selection edits, or (pasteReply) to the paste.
  void saveSelectSuccessHandler(server::RESTClientEvent& event, bool pasteReply);

  // --- clone painting ---
  EntityPtr buildClone();
  // The stroke's clone of the cell under the cursor, made when the stroke has none there yet.
  void paintCell();
  void saveClones();
  void saveHandler(server::RESTClientEvent& event, const std::vector<EntityPtr>& entities);
  void saveFailedHandler(server::RESTClientEvent& event);

  // --- wheel menus, clipboard and delete ---
  void updateWheelMenus();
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

  // --- fields, in the order of their roles ---
  EditingTool currentTool = EditingTool::Pointer;
  platform::geom::Point pointCache{0, 0};
  platform::geom::Rectangle drawRect{0, 0, 1, 1};
  std::optional<platform::geom::Rectangle> selectedRect;
  std::optional<platform::geom::Rectangle> selectedRectCache;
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
  std::optional<platform::geom::Point> scalePoint;
  std::int32_t startingW = 0, startingH = 0;  // the image's size at the scale press, truncated
  platform::geom::Point scaleDragPos{0, 0};
  platform::geom::Point startingScale{1, 1};
  bool scaleDirty = false;
  std::vector<ClipboardRow> clipboard;
  // The selection: the first entry is the single selection of the pointer tool.
  std::vector<EntityPtr> selectedList;
  std::vector<EntityPtr> prevSelectedList;
  bool isSelecting = false;
  std::optional<CloneList> cloneList;
  bool returningFromUIClick = false;
  // The last press went to a window, dialog or menu above the level: its release is theirs too.
  bool pressTaken = false;
  platform::geom::Point mousePointer{0, 0};
  std::optional<platform::geom::Point> worldStartDragPos;
  double worldStartDragScale = 1.0;
  ZoomDragDir worldStartDragDir = ZoomDragDir::Pending;
  std::optional<platform::geom::Point> selectLayerStartDragPos;
  std::int32_t dragOffsetX = 0;
  std::int32_t dragOffsetY = 0;
  std::int32_t selectX = 0;
  std::int32_t selectY = 0;
  std::int32_t cellX = 0;
  std::int32_t cellY = 0;
  std::optional<DraggingTile> draggingTile;
  std::optional<platform::geom::Point> tileStartDragPos;
  bool editing = true;
  std::shared_ptr<game::World> world;
  bool worldDragging = false;
  std::shared_ptr<edits::Request> selectClient;  // moves and deletes of the selection
  // The pasted entities waiting for their server ids; while set, no further paste is sent.
  std::optional<std::vector<EntityPtr>> awaitingIds;

  // GridEdits.cpp: the clone strokes whose save has not been answered yet (tests).
  std::size_t cloneSavesInFlight() const { return cloneSaves_.size(); }

 private:
  void build(const std::shared_ptr<game::World>& world, std::int32_t size);
  // Grid.cpp: the editing listeners on the stage, toolbar, select layer and level added (on) or removed, and
  // those of the current level's render surface alone (false, traced, without one).
  void hookEditing(platform::display::Stage& stage, bool on);
  bool hookLevelSurface(bool on);
  // The pointer-ray pulse while the ray-cast indicator shows.
  void animateRay(platform::events::Event& event);

  // Straight-line distance between two pointer positions, for the drag thresholds of every unit.
  static double distance(const platform::geom::Point& a, const platform::geom::Point& b);

  // --- GridInput.cpp ---
  // The stage's pointer in design pixels (divided by the screen density above 1).
  platform::geom::Point pointerPos() const;
  // Exactly one entry in selectedList, and it is set.
  bool singleSelection() const;
  // GridEdits.cpp: each clone stroke's save, kept until its reply; the paste's own request, so that a later
  // move or delete on the select request cannot drop the reply a paste waits for.
  std::vector<std::shared_ptr<edits::Request>> cloneSaves_;
  std::shared_ptr<edits::Request> pasteClient_;
  void releaseCloneSave(const platform::events::Event& reply);
  void releasePasteLock(const std::string& why);

  static std::int32_t _proxSize;
  static std::int32_t _proxShape;

  // --- GridSelection.cpp ---
  // Buffers of the rubber band, kept across evaluations so a drag over thousands of entities allocates
  // little: the covered entities and the sets that answer "already listed" and "stays selected".
  struct SelectScratch;
  std::shared_ptr<SelectScratch> selectScratch_;
  SelectScratch& selectScratch();
  // The release of a select-layer drag: every selected entity moves by whole cells, then "move_list".
  void moveSelection();
  // --- end GridSelection.cpp ---
  ClassPtr _clone;
  bool _modalLock = false;
  bool _enabled = false;
};
