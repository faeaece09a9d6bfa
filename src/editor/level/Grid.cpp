/*
 * Ties the level editor's grid together: it owns the parts for view, selection, band, pan, drag,
 * clipboard, painting, menus, scaling and input, and forwards events and commands to them. The
 * parts share state by reference, so a change made through the grid is seen by the part that holds
 * the field. create builds the grid, and set_enabled then connects it to the stage, the toolbar,
 * the select layer and the level's surface. The level hooks move the surface listeners as levels
 * come and go. The toolbar and the registered grid live in the current EditorSession, which the
 * static methods go through.
 */
#include "editor/level/Grid.hpp"


#include "base/RunState.hpp"
#include "base/bitmapFont/BitmapTextField.hpp"
#include "editor/level/EditingLayers.hpp"
#include "editor/shell/EditorSession.hpp"
#include "editor/shell/Toolbar.hpp"
#include "editor/shell/Tutorial.hpp"
#include "game/World.hpp"
#include "platform/display/GlowFilter.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "platform/tween/Tween.hpp"
#include "render/TileRenderSurface.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"
#include "widgets/components/WheelMenu.hpp"

namespace num = platform::system::num;

// Returns a reference into the current session, so assigning to the result changes the session
// itself. The same holds for instance() below.
std::shared_ptr<ui::Toolbar>& Grid::toolbar() { return EditorSession::current()->toolbar; }
std::shared_ptr<Grid>& Grid::instance() { return EditorSession::current()->grid; }
// Size and shape belong to the class, not to a grid, so they outlast any one grid until
// resetStatics zeroes them.
std::int32_t Grid::_proxSize = 0;
std::int32_t Grid::_proxShape = 0;

namespace {
// Constructed during static initialisation, which registers resetStatics under the name "Grid"
// without any call from the editor.
const platform::system::ResetRegistration resetOfGrid{"Grid", &Grid::resetStatics};
}  // namespace

namespace grid_core {

using platform::display::Sprite;

// The toolbar's hint of the layer: shown for a while, then faded out.
void flashHint(ui::Toolbar& bar, std::int32_t layer) {
  constexpr double kFadeIn = 0.4;
  constexpr double kFadeOut = 0.6;
  constexpr double kShownSeconds = 5.0;
  // All three hints are hidden before one is picked, so switching layers quickly does not leave
  // two visible.
  for (const auto* hint : {&bar.bgLayerHint, &bar.fgLayerHint, &bar.uiLayerHint})
    if (*hint) (*hint)->set_visible(false);
  // Layers other than background and interface get the foreground hint.
  const auto& picked = layer == Grid::LAYER_BG ? bar.bgLayerHint : layer == Grid::LAYER_UI ? bar.uiLayerHint : bar.fgLayerHint;
  if (!picked) return;
  picked->set_visible(true);
  picked->fadeIn(kFadeIn);
  // An earlier hint's timer still fades out its own hint.
  platform::tween::Tween::delayedCall(kShownSeconds, [weak = std::weak_ptr(picked), fadeOut = kFadeOut] {
    // The timer holds the hint weakly: the toolbar may be gone after five seconds, and then there
    // is nothing to fade.
    if (const auto hint = weak.lock()) hint->fadeOut(fadeOut);
  });
}

}  // namespace grid_core

// Two steps are needed because build calls shared_from_this, which requires that a shared_ptr
// already owns the grid.
std::shared_ptr<Grid> Grid::create(const std::shared_ptr<game::World>& world, std::int32_t size) {
  auto grid = std::make_shared<Grid>();
  grid->build(world, size);
  return grid;
}

// The first entries build the parts, each given the parts it works with; the later ones bind the
// grid's own names, such as world, cellX or selectedList, to fields inside those parts. They are
// second names for one value, not copies. Members are initialised in the order of their
// declaration, whatever is written here, so a part has to be declared before the names bound to
// its fields.
Grid::Grid()
    : view_(*this),
      selection_(view_),
      band_(view_, selection_),
      pan_(view_),
      drag_(view_, selection_, pan_),
      clipboard_(view_, selection_),
      edits_(view_, selection_, clipboard_),
      painter_(view_, *this),
      menus_({view_, selection_, clipboard_, edits_, painter_, drag_, pan_, *this}),
      scale_(view_, selection_),
      input_({view_, selection_, band_, pan_, drag_, painter_, scale_, *this}),
      indicators_(view_, selection_),
      currentTool(view_.currentTool),
      editing(view_.editing),
      world(view_.world),
      bgOn(view_.bgOn),
      cursor(view_.cursor),
      cursorChild(view_.cursorChild),
      proximityDisplay(view_.proximityDisplay),
      raycastDisplay(view_.raycastDisplay),
      scrollDisplay(view_.scrollDisplay),
      scaleHandle(view_.scaleHandle),
      selectLayer(view_.selectLayer),
      selectIndicator(view_.selectIndicator),
      blueGlow(view_.blueGlow),
      multiglow(view_.multiglow),
      posLabel(view_.posLabel),
      createMenu(view_.createMenu),
      editMenu(view_.editMenu),
      selectMenu(view_.selectMenu),
      currentWindow(view_.currentWindow),
      tutorial(view_.tutorial),
      selectX(view_.selectX),
      selectY(view_.selectY),
      cellX(view_.cellX),
      cellY(view_.cellY),
      selectedList(selection_.selectedList),
      prevSelectedList(selection_.prevSelectedList),
      isSelecting(selection_.isSelecting),
      selectedRect(band_.selectedRect),
      selectedRectCache(band_.selectedRectCache),
      drawRect(band_.drawRect),
      worldStartDragPos(pan_.worldStartDragPos),
      worldDragging(pan_.worldDragging),
      dragOffsetX(pan_.dragOffsetX),
      draggingTile(drag_.draggingTile),
      tileStartDragPos(drag_.tileStartDragPos),
      pointCache(drag_.pointCache),
      clipboard(clipboard_.clipboard),
      awaitingIds(clipboard_.awaitingIds),
      cloneList(painter_.cloneList),
      selectClient(edits_.selectClient),
      selectLayerStartDragPos(edits_.selectLayerStartDragPos),
      scalePoint(scale_.scalePoint),
      scaleDirty(scale_.scaleDirty),
      returningFromUIClick(input_.returningFromUIClick) {
  set_name("grid");
}

void Grid::build(const std::shared_ptr<game::World>& w, std::int32_t size) {
  using com::corvix::components::Style;
  using platform::display::GlowFilter;
  using platform::events::Event;
  using platform::events::Listener;
  const auto glow = [](std::int32_t color) {
    return std::make_shared<GlowFilter>(static_cast<std::uint32_t>(color), aleph, outline, outline, stren, qual,
                                        false, false);
  };
  blueGlow = glow(Style::HIGHLIGHT1);
  multiglow = glow(Style::MULTISELECT_OUTLINE);

  world = w;
  const auto self = std::static_pointer_cast<Grid>(shared_from_this());
  // Only the first grid registers itself; one built while another is registered leaves that one in
  // place, and the static methods keep working on the older grid.
  if (!instance()) instance() = self;
  RunState::cellSize = size;  // directly: the half size stays as it is until the game's cell size is set
  clipboard.clear();
  selectedList.clear();
  prevSelectedList.clear();
  buildGrid();

  // These listeners lead presses and picks from the view back to the grid, which passes them on to
  // the scale, menu and input parts.
  view_.scalePress = Listener::method(this, &Grid::onScaleMouseDown);
  view_.createPick = Listener::method(this, &Grid::createMenuHandler);
  view_.windowPress = Listener::method(this, &Grid::clickHole);
  view_.buildCursorLayers(painter_.get_clone());
  // In each of the three menus the leading count equals the number of labels; change both together
  // when an entry is added or removed.
  createMenu = view_.makeMenu(2, {"Cancel", "Create"}, Listener::method(this, &Grid::createMenuHandler), "createMenu1");
  editMenu = view_.makeMenu(4, {"Edit", "Cancel", "Delete", "Clone"}, Listener::method(this, &Grid::editMenuHandler),
                            "editMenu");
  selectMenu = view_.makeMenu(4, {"Copy", "Cancel", "Delete", "Cut"}, Listener::method(this, &Grid::selectMenuHandler),
                              "selectMenu");
  view_.buildSelectLayers();

  edits_.build();
}

std::int32_t Grid::get_editingLayer() { return RunState::editingLayer; }

// Applies the layer to the level first and records it only if that worked. Without a level whose
// tile renderer has its three sprite layers, RunState keeps the old layer, yet v is returned all
// the same; read get_editingLayer to learn which layer is in force.
std::int32_t Grid::set_editingLayer(std::int32_t v) {
  TRACE("set editing layer:" + std::to_string(v));
  if (!EditingLayers::fade(v)) return v;
  if (toolbar() && toolbar()->uiLayerHint) grid_core::flashHint(*toolbar(), v);
  RunState::editingLayer = v;
  return v;
}

void Grid::flashUILayer() { TRACE("flashui"); }

platform::geom::Rectangle* Grid::set_scrollArea(platform::geom::Rectangle* r) {
  resetZoom();
  return GridView::showScrollArea(instance() ? instance()->scrollDisplay : nullptr, r);
}

std::int32_t Grid::nearest32(double v) { return SelectionEdits::nearest32(v); }

// Clears the session's toolbar and grid as well as the proximity values, since the two accessors
// write through to the current session.
void Grid::resetStatics() {
  toolbar() = nullptr;
  instance() = nullptr;
  _proxSize = _proxShape = 0;
}

std::int32_t Grid::get_size() { return RunState::cellSize; }

// Goes through setCellSize, unlike build, which writes the cell size alone.
std::int32_t Grid::set_size(std::int32_t v) {
  RunState::setCellSize(v);
  if (instance()) instance()->buildCursor();  // the cursor's outline is one cell
  return v;
}

std::int32_t Grid::get_halfSize() { return RunState::halfCellSize; }

// --- placement indicators ---

std::int32_t Grid::set_proximitySize(std::int32_t v) {
  // Stored before either path, because drawProximity takes no arguments and reads both statics.
  _proxSize = v;
  if (v < 1) {
    if (instance() && instance()->proximityDisplay) instance()->proximityDisplay->set_visible(false);
    return v;
  }
  drawProximity();
  return v;
}

// Redraws with the size set last, so size and shape can be set in either order.
std::int32_t Grid::set_proximityShape(std::int32_t v) {
  _proxShape = v;
  drawProximity();
  return v;
}

// Static, so it draws on the registered grid; without one the stored values simply wait for a
// later call.
void Grid::drawProximity() {
  const auto pd = instance() ? instance()->proximityDisplay : nullptr;
  if (!pd) {
    TRACE("no grid to render prox on");
    return;
  }
  instance()->indicators_.drawProximity(_proxSize, _proxShape);
}

void Grid::rayCastIndicator(std::int32_t length, std::int32_t angle) {
  const auto rd = instance() ? instance()->raycastDisplay : nullptr;
  if (!rd) {
    // A block's clean-up hides the ray in every run: nothing to hide is no fault.
    if (length >= 1) TRACE("no grid to render raycast on");
    return;
  }
  // The listener is bound to the registered grid, whose animateRay hands each event back to the
  // same indicators object that draws the ray.
  const auto pulse = platform::events::Listener::method(instance().get(), &Grid::animateRay);
  instance()->indicators_.rayCastIndicator(length, angle, pulse);
}

void Grid::animateRay(platform::events::Event&) { indicators_.animateRay(); }

// --- enabling and the level hooks ---

bool Grid::hookLevelSurface(bool on) {
  using platform::events::Listener;
  using platform::events::MouseEvent;
  // A grid that has no world yet falls back on the current level of the world singleton.
  const auto surface = EditingLayers::surfaceOf(world ? world->get_level() : EditingLayers::currentLevel());
  if (!surface) {
    TRACE("no level render surface to edit on - skipping its pointer listeners");
    return false;
  }
  // One table serves both adding and removing, so the two cannot drift apart. Removal passes newly
  // made listeners, and so relies on two made from the same object and method being equal.
  const std::pair<const char*, Listener> listeners[] = {
      {MouseEvent::MOUSE_OVER, Listener::method(this, &Grid::resetNativeCursor)},
      {MouseEvent::MOUSE_OVER, Listener::method(this, &Grid::onEntityMouseOver)},
      {MouseEvent::MOUSE_OUT, Listener::method(this, &Grid::onEntityMouseOut)},
      {MouseEvent::MOUSE_DOWN, Listener::method(this, &Grid::onEntityMouseDown)},
  };
  for (const auto& [type, listener] : listeners) {
    if (on)
      surface->addEventListener(type, listener);
    else
      surface->removeEventListener(type, listener);
  }
  return true;
}

// Connects or disconnects everything the pointer does in the editor, using one list for both
// directions. A listener added here without going through wire would stay active in play mode.
void Grid::hookEditing(platform::display::Stage& stage, bool on) {
  using platform::events::EventDispatcher;
  using platform::events::Listener;
  using platform::events::MouseEvent;
  const auto wire = [on](EventDispatcher& target, const char* type, const Listener& listener) {
    if (on)
      target.addEventListener(type, listener);
    else
      target.removeEventListener(type, listener);
  };
  wire(stage, MouseEvent::MOUSE_WHEEL, Listener::method(this, &Grid::onMouseWheel));
  wire(stage, MouseEvent::MOUSE_MOVE, Listener::method(this, &Grid::onMouseMove));
  wire(stage, MouseEvent::MOUSE_DOWN, Listener::method(this, &Grid::onMouseDown));
  wire(stage, MouseEvent::MOUSE_UP, Listener::method(this, &Grid::onMouseUp));
  // Setting the layer to its present value is not idle: it repeats the fades and the choice of the
  // layer that takes the pointer, which play mode may have undone.
  if (on) set_editingLayer(RunState::editingLayer);
  const auto cursorReset = Listener::method(this, &Grid::resetNativeCursor);
  if (toolbar()) wire(*toolbar(), MouseEvent::MOUSE_OUT, cursorReset);
  wire(*selectLayer, MouseEvent::MOUSE_OUT, cursorReset);
  // The result is not needed: without a level surface the stage and select-layer listeners are
  // still connected, and onLevelLoad hooks the surface later.
  hookLevelSurface(on);
  wire(*selectLayer, MouseEvent::MOUSE_OVER, Listener::method(this, &Grid::onSelectLayerMouseOver));
  wire(*selectLayer, MouseEvent::MOUSE_DOWN, Listener::method(this, &Grid::onSelectLayerMouseDown));
  wire(*selectLayer, MouseEvent::MOUSE_UP, Listener::method(this, &Grid::onSelectLayerMouseUp));
}

bool Grid::set_enabled(bool v) {
  // Stops a repeated call from adding every listener a second time.
  if (v == _enabled) return v;
  _enabled = v;
  TRACE(std::string("Grid enabled:") + (v ? "true" : "false"));
  worldDragging = false;
  if (world) {
    // The drag ends before the position is read, so the select layer copies a world that no longer
    // moves. A world at (-64, 0) with scale 2 gives the layer the same position and scale, and its
    // outlines stay over the entities.
    world->stopDrag();
    selectLayer->set_x(world->get_x());
    selectLayer->set_y(world->get_y());
    selectLayer->set_scaleX(world->get_scaleX());
    selectLayer->set_scaleY(world->get_scaleY());
  }
  // Leaving the editor lets the hover selection go; coming back from play starts with none either, since
  // the level was reset under a pointer that has moved on.
  if (v)
    dropHover();
  else
    deselect();
  dragOffsetX = 0;
  pan_.dragOffsetY = 0;
  if (world) {
    cursor->set_scaleX(world->get_scaleX());
    cursor->set_scaleY(world->get_scaleY());
  }
  // The stage comes from the display tree, so the grid has to be added to it before it is enabled.
  if (const auto stage = get_stage()) {
    hookEditing(*stage, v);
    // An entity still being dragged is outside the level; dropping it puts it back before play
    // goes on.
    if (!v) dropDraggingTile();
  } else {
    TRACE("cannot enable grid without stage");
  }
  if (toolbar()) toolbar()->resetTool();
  returningFromUIClick = false;
  cursor->set_visible(_enabled);
  createMenu->hide();
  editMenu->hide();
  return v;
}

bool Grid::set_modalLock(bool v) {
  // The pointer works on the modal window in between: the hover selection of before, or one made under the
  // window, is no longer where the pointer is.
  if (v != input_.modalLock) dropHover();
  input_.modalLock = v;
  // The toolbar is locked exactly while the modal window holds the pointer.
  if (toolbar()) toolbar()->set_enabled(!v);
  return v;
}

// Switches the editing flag, the cursor and the toolbar together; the pointer listeners are the
// business of set_enabled.
void Grid::editLevel(bool flag) {
  editing = flag;
  set_cursorVisible(flag);
  if (toolbar()) toolbar()->editLevel(flag);
}

void Grid::onLevelLoad() {
  // The listeners sit on the level's render surface, so a newly loaded level needs them again.
  // This happens in a play-only run too; only the toolbar and click state are left alone there.
  hookLevelSurface(true);
  if (RunState::playOnly) return;
  if (toolbar()) toolbar()->resetTool();
  returningFromUIClick = false;
}

void Grid::onLevelUnload() {
  // Done first, while the level leaving is still the current one and its surface can be reached.
  hookLevelSurface(false);
  // Outside the editor the world keeps its scale; the reset below is for editing only.
  if (!RunState::isEditing()) return;
  if (!world) {
    TRACE("no world to reset after the level unload");
    return;
  }
  // The scale returns to 1 before the cursor copies it; in the other order the cursor would keep
  // the zoom of the level that was left.
  world->set_scaleX(1);
  world->set_scaleY(1);
  buildGrid();
  cursor->set_scaleX(world->get_scaleX());
  cursor->set_scaleY(world->get_scaleY());
  world->align();
}

void Grid::showTutorial() {
  tutorial = ui::Tutorial::get_instance();
  // The tutorial gets its grid before welcome starts it, and is added last.
  tutorial->grid = std::static_pointer_cast<Grid>(shared_from_this());
  tutorial->welcome();
  addChild(tutorial);
}

void Grid::hideTutorial() {
  if (!tutorial) return;
  // The tutorial may already have been moved or removed, so it is taken off only when this grid is
  // its parent. The pointer itself is kept, and tutorialRunning then depends on get_running.
  if (tutorial->get_parent().get() == this) removeChild(tutorial);
  tutorial->stopRunning();
}

void Grid::buildGrid() { GridView::buildGrid(); }

// --- the selection's parts ---

void Grid::onEntityMouseOver(platform::events::MouseEvent& event) { selection_.hoverEntity(event.get_target()); }
void Grid::dropHover() { selection_.dropHover(); }
void Grid::onEntityMouseDown(platform::events::MouseEvent& event) { selection_.pressEntity(event.get_target()); }
// A press or drag that holds the entity is reported to the selection, because the pointer can
// leave the entity in the middle of a drag.
void Grid::onEntityMouseOut(platform::events::MouseEvent&) { selection_.leaveEntity(drag_.holding()); }
void Grid::checkForTileDrag() { drag_.checkForTileDrag(); }
void Grid::dropDraggingTile() { drag_.dropDraggingTile(); }
void Grid::deselect() { selection_.deselect(); }
void Grid::reselect() { selection_.reselect(); }
void Grid::deselectMulti() { selection_.deselectMulti(); }
void Grid::updateSelectList(const std::vector<EntityPtr>& list) { selection_.updateSelectList(list); }
// The band does not know the pan part, so the start position of the world drag is passed in from
// here.
void Grid::handleSelect() { band_.handleSelect(worldStartDragPos); }
void Grid::findSelectedEntities() { band_.findSelectedEntities(); }
void Grid::arrangeEntityWindow(const EntityPtr& entity) { view_.arrangeEntityWindow(entity); }
void Grid::onSelectLayerMouseOver(platform::events::MouseEvent& event) { edits_.onSelectLayerMouseOver(event); }
void Grid::onSelectLayerMouseDown(platform::events::MouseEvent& event) { edits_.onSelectLayerMouseDown(event); }
void Grid::onSelectLayerMouseUp(platform::events::MouseEvent& event) { edits_.onSelectLayerMouseUp(event); }
void Grid::deleteSelected() { edits_.deleteSelected(); }
void Grid::deleteMultiSelectList(bool cleanup) { edits_.deleteMultiSelectList(cleanup); }

// --- clone painting, clipboard and menus ---

const Grid::ClassPtr& Grid::set_clone(const ClassPtr& v) { return painter_.set_clone(v); }
void Grid::paintCell() { painter_.paintCell(); }
void Grid::saveClones() { painter_.saveClones(); }
void Grid::copySelectionList() { clipboard_.copySelectionList(); }
void Grid::paste() { clipboard_.paste(); }
void Grid::deleteFromClipboard(std::int32_t classId) { clipboard_.deleteFromClipboard(classId); }
void Grid::createMenuHandler(platform::events::Event& event) { menus_.createMenuHandler(event); }
void Grid::editMenuHandler(platform::events::Event& event) { menus_.editMenuHandler(event); }
void Grid::selectMenuHandler(platform::events::Event& event) { menus_.selectMenuHandler(event); }
void Grid::createNewObject() { menus_.createNewObject(); }

// --- the editor around the level, for the parts ---

void Grid::cloningFailed() {
  // Ends clone painting after a failed save, as the toolbar's done-cloning command does.
  if (const auto& toolbar = EditorSession::current()->toolbar) toolbar->doneCloning();
  // Runs after the toolbar has left clone mode, and also when there is no toolbar.
  clickHole();
}

void Grid::cloningStarted() {
  if (toolbar()) toolbar()->showDoneCloning();
  ui::Tutorial::get_instance()->doneCloning();
}

void Grid::createWindowOpened(const std::shared_ptr<platform::display::DisplayObject>& window) {
  // The hint goes before the tutorial points at the new window.
  hideHint();
  const auto tutorial = ui::Tutorial::get_instance();
  tutorial->setTarget(ui::Tutorial::ENTITY_WINDOW, window);
  const std::weak_ptr<ui::Tutorial> weakTutorial = tutorial;
  // The target is set at once, but the tutorial's next step waits 0.02 seconds; the weak pointer
  // lets it lapse if the tutorial is gone by then.
  platform::tween::Tween::delayedCall(0.02, [weakTutorial] {
    if (const auto t = weakTutorial.lock()) t->editSprite();
  });
}

void Grid::fadeToolbar(const platform::geom::Point& pos) {
  if (!get_stage() || !toolbar() || !toolbar()->okBtn) return;
  // The two conditions are joined before the choice is made: a selected okBtn or a pointer inside
  // the toolbar band gives 1.0, and anything else 0.4.
  toolbar()->set_alpha(toolbar()->okBtn->get_selected() || GridTool::inToolbarBand(pos.y) ? 1.0 : 0.4);
  // The strip stands at the right edge: it brightens as the pointer comes within 150 pixels of that edge.
  const double fromRight = RunState::WIDTH - pos.x;
  // At 150 pixels both branches give 0.4, so there is no jump. At 100 pixels the result is 50 /
  // 100 + 0.4 = 0.9, and at 90 it reaches 1.0.
  if (toolbar()->sidebar) toolbar()->sidebar->set_alpha(fromRight < 150 ? (150 - fromRight) / 100 + 0.4 : 0.4);
}

bool Grid::tutorialRunning() const { return tutorial && tutorial->get_running(); }

bool Grid::tutorialRefuses(const platform::geom::Point& pos) const {
  // A click is refused only while the tutorial runs and rejects the position; with no tutorial, or
  // a stopped one, every click passes.
  return tutorial && tutorial->get_running() && !tutorial->isValidClick(num::toInt(pos.x), num::toInt(pos.y));
}

// --- tools, cursor, scale handle and pointer input ---

void Grid::selectTool(EditingTool tool) { input_.selectTool(tool); }
void Grid::resetNativeCursor() { view_.resetNativeCursor(); }
bool Grid::set_cursorVisible(bool v) { return view_.set_cursorVisible(v); }
void Grid::buildCursor() { view_.buildCursor(painter_.get_clone()); }
// The view is given the drag sprite, or null when no entity is being dragged, as it has no access
// to the drag part.
void Grid::updateCursorPos() { view_.updateCursorPos(drag_.draggedSprite()); }
void Grid::onScaleMouseDown(platform::events::MouseEvent&) { scale_.onScaleMouseDown(); }
void Grid::positionScaleHandle() { selection_.positionScaleHandle(); }
void Grid::updateScale() { scale_.updateScale(); }
void Grid::onMouseDown(platform::events::MouseEvent& event) { input_.onMouseDown(event); }
void Grid::onMouseMove(platform::events::MouseEvent& event) { input_.onMouseMove(event); }
void Grid::onMouseUp(platform::events::MouseEvent& event) { input_.onMouseUp(event); }
void Grid::onMouseWheel(platform::events::MouseEvent& event) { input_.onMouseWheel(event); }
// Zoom state belongs to the input part, so set_scrollArea also comes through here before it shows
// its rectangle.
void Grid::resetZoom() { input_.zoom().resetZoom(); }
void Grid::clickHole() { input_.clickHole(); }
