#include "editor/level/Grid.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "base/RunState.hpp"
#include "base/bitmapFont/BitmapTextField.hpp"
#include "core/Entity.hpp"
#include "editor/edits/LevelEdits.hpp"
#include "editor/shell/EditorSession.hpp"
#include "editor/shell/Toolbar.hpp"
#include "editor/shell/Tutorial.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/display/GlowFilter.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "platform/tween/Tween.hpp"
#include "render/TileRenderSurface.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/WheelMenu.hpp"

namespace num = platform::system::num;

// Taken from the start value of the density: the threshold does not grow on dense screens.
const double Grid::DRAG_THRESHOLD = 20.0 * 1.0;
std::shared_ptr<ui::Toolbar>& Grid::toolbar() { return EditorSession::current()->toolbar; }
std::shared_ptr<Grid>& Grid::instance() { return EditorSession::current()->grid; }
std::int32_t Grid::_proxSize = 0;
std::int32_t Grid::_proxShape = 0;

namespace {
const platform::system::ResetRegistration resetOfGrid{"Grid", &Grid::resetStatics};
}  // namespace

namespace grid_core {

using platform::display::Sprite;

// The current level of the world singleton, or none.
std::shared_ptr<game::Level> currentLevel() {
  const auto& world = game::World::_instance;
  return world ? world->get_level() : nullptr;
}

// The level's tile renderer, or none.
std::shared_ptr<render::TileRenderSurface> surfaceOf(const std::shared_ptr<game::Level>& level) {
  return level ? std::dynamic_pointer_cast<render::TileRenderSurface>(level->renderSurface) : nullptr;
}

// What each editing layer does to the level: the sprite layer that takes the pointer, then the alphas of
// sprite layers 1 and 2 and of the interface layer (sprite layer 0 is never faded). Any other value edits
// like the interface layer.
struct LayerFade {
  std::size_t pointerLayer;
  double layer1, layer2, uiLayer;
};
constexpr LayerFade kBackgroundFade{0, 0.2, 0.2, 0.1};
constexpr LayerFade kForegroundFade{1, 1.0, 0.4, 0.2};
constexpr LayerFade kInterfaceFade{2, 1.0, 1.0, 1.0};
constexpr double kFadeSeconds = 0.2;

const LayerFade& fadeOf(std::int32_t layer) {
  if (layer == Grid::LAYER_BG) return kBackgroundFade;
  if (layer == Grid::LAYER_FG) return kForegroundFade;
  return kInterfaceFade;
}

void setPointerInput(Sprite& sprite, bool on) {
  sprite.set_mouseEnabled(on);
  sprite.set_mouseChildren(on);
}

// The toolbar's hint of the layer: shown for a while, then faded out.
void flashHint(ui::Toolbar& bar, std::int32_t layer) {
  constexpr double kFadeIn = 0.4;
  constexpr double kFadeOut = 0.6;
  constexpr double kShownSeconds = 5.0;
  for (const auto* hint : {&bar.bgLayerHint, &bar.fgLayerHint, &bar.uiLayerHint})
    if (*hint) (*hint)->set_visible(false);
  const auto& picked = layer == Grid::LAYER_BG ? bar.bgLayerHint : layer == Grid::LAYER_UI ? bar.uiLayerHint : bar.fgLayerHint;
  if (!picked) return;
  picked->set_visible(true);
  picked->fadeIn(kFadeIn);
  // An earlier hint's timer still fades out its own hint.
  platform::tween::Tween::delayedCall(kShownSeconds, [weak = std::weak_ptr(picked), fadeOut = kFadeOut] {
    if (const auto hint = weak.lock()) hint->fadeOut(fadeOut);
  });
}

// Where the entity's origin lies in the grid's coordinates; none, traced, when its image is not in the display
// list.
std::optional<platform::geom::Point> originOnGrid(const Grid& grid, core::Entity& e) {
  const auto o = e.get_fastOrigin();
  const auto parent = e.imageWrapper ? e.imageWrapper->get_parent() : nullptr;
  if (!parent) {
    TRACE("selected entity has no image on screen - cannot place indicator");
    return std::nullopt;
  }
  return grid.globalToLocal(parent->localToGlobal({o.x, o.y}));
}

double worldScale() {
  const auto& world = game::World::_instance;
  return world ? world->get_scaleX() : 1.0;
}

// The one entry of the first grid's selection (which may be empty or released), or none when the selection
// does not hold exactly one.
const std::shared_ptr<core::Entity>* singleSelection() {
  return Grid::instance() && Grid::instance()->selectedList.size() == 1 ? &Grid::instance()->selectedList.front() : nullptr;
}

bool released(const std::shared_ptr<core::Entity>& e) {
  if (e && !e->get_cleaned()) return false;
  TRACE("Error! found selected entity that has been Cleaned!");
  return true;
}

}  // namespace grid_core

std::shared_ptr<Grid> Grid::create(const std::shared_ptr<game::World>& world, std::int32_t size) {
  auto grid = std::make_shared<Grid>();
  grid->build(world, size);
  return grid;
}

Grid::Grid() { set_name("grid"); }

void Grid::build(const std::shared_ptr<game::World>& w, std::int32_t size) {
  using com::corvix::components::Label;
  using com::corvix::components::Style;
  using com::corvix::components::WheelMenu;
  using platform::display::GlowFilter;
  using platform::display::Sprite;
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
  if (!instance()) instance() = self;
  RunState::cellSize = size;  // directly: the half size stays as it is until the game's cell size is set
  clipboard.clear();
  selectedList.clear();
  prevSelectedList.clear();
  buildGrid();

  scrollDisplay = std::make_shared<Sprite>();
  scrollDisplay->set_alpha(0.7);
  scrollDisplay->set_visible(false);
  addChild(scrollDisplay);
  scrollDisplay->set_name("scrollDisplay");

  // The cursor builder's first run puts the indicators and the scale handle below the cursor.
  cursor = std::make_shared<Sprite>();
  posLabel = Label::create(nullptr, 0, 0, "");
  buildCursor();
  cursor->addChild(posLabel);
  cursor->set_mouseEnabled(false);
  cursor->set_mouseChildren(false);
  addChild(cursor);
  cursor->set_name("cursor");

  const auto menu = [&](std::int32_t items, std::initializer_list<const char*> labels, void (Grid::*handler)(Event&),
                        const char* name) {
    auto m = WheelMenu::create(self, items, 80, 44, 10, Listener::method(this, handler));
    std::int32_t i = 0;
    for (const char* label : labels) m->setItem(i++, std::string(label));
    addChild(m);
    m->set_name(name);
    return m;
  };
  createMenu = menu(2, {"Cancel", "Create"}, &Grid::createMenuHandler, "createMenu1");
  editMenu = menu(4, {"Edit", "Cancel", "Delete", "Clone"}, &Grid::editMenuHandler, "editMenu");
  selectMenu = menu(4, {"Copy", "Cancel", "Delete", "Cut"}, &Grid::selectMenuHandler, "selectMenu");

  selectLayer = std::make_shared<Sprite>();
  selectLayer->set_filters({multiglow});
  addChild(selectLayer);
  selectLayer->set_visible(false);
  // Hidden until a rubber band draws: a visible one refuses Backspace ("skip delete while selecting").
  selectIndicator = std::make_shared<Sprite>();
  selectIndicator->set_visible(false);
  addChild(selectIndicator);

  selectClient = edits::levelEditsRequest(
      edits::whileAlive(std::static_pointer_cast<Grid>(shared_from_this()),
                        [](Grid& grid, server::RESTClientEvent& reply) { grid.saveSelectSuccessHandler(reply, false); }),
      nullptr);
}

std::int32_t Grid::get_editingLayer() { return RunState::editingLayer; }

std::int32_t Grid::set_editingLayer(std::int32_t v) {
  using platform::tween::Tween;
  TRACE("set editing layer:" + std::to_string(v));
  const auto level = grid_core::currentLevel();
  const auto surface = grid_core::surfaceOf(level);
  // The fade works on the sprite layers of the level's tile renderer; without them nothing changes.
  if (!surface || surface->spriteLayers.size() < 3) return v;
  const auto& layers = surface->spriteLayers;
  for (const auto& layer : layers) grid_core::setPointerInput(*layer, false);
  const auto& fade = grid_core::fadeOf(v);
  grid_core::setPointerInput(*layers[fade.pointerLayer], true);
  Tween::to(layers[1], grid_core::kFadeSeconds, {{"alpha", fade.layer1}});
  Tween::to(layers[2], grid_core::kFadeSeconds, {{"alpha", fade.layer2}});
  Tween::to(level->uiLayer, grid_core::kFadeSeconds, {{"alpha", fade.uiLayer}}).onComplete(&Grid::alphaUpdatComplete);
  if (toolbar() && toolbar()->uiLayerHint) grid_core::flashHint(*toolbar(), v);
  RunState::editingLayer = v;
  return v;
}

void Grid::alphaUpdatComplete() {
  // A fade that ends in the editor stays; one overtaken by play is undone.
  if (RunState::mode != RunState::PLAY_MODE) return;
  const auto level = grid_core::currentLevel();
  if (!level) return;
  const auto surface = grid_core::surfaceOf(level);
  if (surface && surface->spriteLayers.size() > 1 && surface->spriteLayers[1]) surface->spriteLayers[1]->set_alpha(1.0);
  if (level->uiLayer) level->uiLayer->set_alpha(1.0);
}

void Grid::flashUILayer() { TRACE("flashui"); }

platform::geom::Rectangle* Grid::set_scrollArea(platform::geom::Rectangle* r) {
  using com::corvix::components::Style;
  constexpr double kMarginX = 264;
  constexpr double kMarginY = 64;
  constexpr double kOffsetX = 64;
  resetZoom();
  const auto frame = instance() ? instance()->scrollDisplay : nullptr;
  const auto level = grid_core::currentLevel();
  if (!frame || !level) {
    TRACE("no level to show the scroll area over");
    return r;
  }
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
  const double cell = get_size();
  const double w = r->width * cell, h = r->height * cell, x = r->x * cell, y = r->y * cell;
  if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(x) || !std::isfinite(y)) {
    TRACE("scroll area out of range - not shown");
    return r;
  }
  frame->set_visible(true);
  auto& g = frame->get_graphics();
  g.clear();
  g.lineStyle(4, static_cast<std::uint32_t>(Style::HIGHLIGHT1));
  r->width = w;
  r->height = h;
  r->x = x;
  r->y = y;
  g.drawRect(0, 0, r->width, r->height);

  // Fitted to the stage, never enlarged.
  double factor = 1;
  const double roomX = RunState::WIDTH - kMarginX;
  const double roomY = RunState::HEIGHT - kMarginY;
  if (r->width > roomX) factor = roomX / r->width;
  if (r->height > roomY) factor = std::min(factor, roomY / r->height);
  frame->set_scaleX(factor);
  frame->set_scaleY(factor);
  level->set_scaleX(factor);
  level->set_scaleY(factor);
  frame->set_x((RunState::WIDTH - frame->get_width()) / 2 + kOffsetX);
  frame->set_y((RunState::HEIGHT - frame->get_height()) / 2);
  const auto& world = game::World::_instance;
  const double worldX = world ? world->get_x() : 0;
  const double worldY = world ? world->get_y() : 0;
  level->set_x(frame->get_x() - worldX + std::abs(r->x) * factor);
  level->set_y(frame->get_y() - worldY + std::abs(r->y) * factor);
  return r;
}

double Grid::distance(const platform::geom::Point& a, const platform::geom::Point& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

std::int32_t Grid::nearest32(double v) {
  return num::mul(num::toInt(std::floor(v / 32 + 0.5)), 32);
}

void Grid::resetStatics() {
  toolbar() = nullptr;
  instance() = nullptr;
  _proxSize = _proxShape = 0;
}

const char* toString(EditingTool tool) {
  switch (tool) {
    case EditingTool::Pointer: return "Pointer";
    case EditingTool::Move: return "Move";
    case EditingTool::Select: return "Select";
    case EditingTool::Zoom: return "Zoom";
  }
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

std::int32_t Grid::set_size(std::int32_t v) {
  RunState::setCellSize(v);
  if (instance()) instance()->buildCursor();  // the cursor's outline is one cell
  return v;
}

std::int32_t Grid::get_halfSize() { return RunState::halfCellSize; }

// --- placement indicators ---

std::int32_t Grid::set_proximitySize(std::int32_t v) {
  _proxSize = v;
  if (v < 1) {
    if (instance() && instance()->proximityDisplay) instance()->proximityDisplay->set_visible(false);
    return v;
  }
  drawProximity();
  return v;
}

std::int32_t Grid::set_proximityShape(std::int32_t v) {
  _proxShape = v;
  drawProximity();
  return v;
}

void Grid::drawProximity() {
  const auto pd = instance() ? instance()->proximityDisplay : nullptr;
  if (!pd) {
    TRACE("no grid to render prox on");
    return;
  }
  if (RunState::mode != RunState::BUILD_MODE) {
    pd->set_visible(false);
    return;
  }
  const auto* single = grid_core::singleSelection();
  if (!single) {
    pd->set_visible(false);
    TRACE("no single entity selected - cannot render prox");
    return;
  }
  const auto e = *single;
  if (grid_core::released(e)) return;  // the disc stays as it was
  const auto at = grid_core::originOnGrid(*instance(), *e);
  if (!at) return;
  pd->set_visible(true);
  auto& g = pd->get_graphics();
  g.clear();
  g.lineStyle(2, 0x000000);
  g.beginFill(0xFFFFFF);
  pd->set_x(at->x);
  pd->set_y(at->y);
  const double r = _proxSize * grid_core::worldScale();
  if (_proxShape == 0)
    g.drawCircle(0, 0, r);
  else
    g.drawRect(-r, -r, 2 * r, 2 * r);
  g.endFill();
}

void Grid::rayCastIndicator(std::int32_t length, std::int32_t angle) {
  using com::corvix::components::Style;
  const auto rd = instance() ? instance()->raycastDisplay : nullptr;
  if (!rd) {
    // A block's clean-up hides the ray in every run: nothing to hide is no fault.
    if (length >= 1) TRACE("no grid to render raycast on");
    return;
  }
  const auto pulse = platform::events::Listener::method(instance().get(), &Grid::animateRay);
  if (length < 1) {
    rd->set_visible(false);
    instance()->removeEventListener(platform::events::Event::ENTER_FRAME, pulse);
    return;
  }
  const auto* single = grid_core::singleSelection();
  if (!single) {
    rd->set_visible(false);
    TRACE("no single entity selected - cannot render raycast");
    instance()->removeEventListener(platform::events::Event::ENTER_FRAME, pulse);
    return;
  }
  const auto e = *single;
  if (grid_core::released(e)) return;  // no origin to draw from
  const auto at = grid_core::originOnGrid(*instance(), *e);
  if (!at) return;
  if (!rd->get_visible()) {
    instance()->addEventListener(platform::events::Event::ENTER_FRAME, pulse);
    rd->set_visible(true);
  }
  rd->set_x(at->x);
  rd->set_y(at->y);
  auto& g = rd->get_graphics();
  g.clear();
  g.lineStyle(5, static_cast<std::uint32_t>(Style::LINK_ACTIVE));
  g.moveTo(0, 0);
  g.lineTo(length * grid_core::worldScale(), 0);
  rd->set_rotation(angle);
}

void Grid::animateRay(platform::events::Event&) {
  if (raycastDisplay) raycastDisplay->set_alpha((std::sin(game::World::frame / 6.0) + 1) / 2 + 0.4);
}

// --- enabling and the level hooks ---

bool Grid::hookLevelSurface(bool on) {
  using platform::events::Listener;
  using platform::events::MouseEvent;
  const auto surface = grid_core::surfaceOf(world ? world->get_level() : grid_core::currentLevel());
  if (!surface) {
    TRACE("no level render surface to edit on - skipping its pointer listeners");
    return false;
  }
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
  if (on) set_editingLayer(RunState::editingLayer);
  const auto cursorReset = Listener::method(this, &Grid::resetNativeCursor);
  if (toolbar()) wire(*toolbar(), MouseEvent::MOUSE_OUT, cursorReset);
  wire(*selectLayer, MouseEvent::MOUSE_OUT, cursorReset);
  hookLevelSurface(on);
  wire(*selectLayer, MouseEvent::MOUSE_OVER, Listener::method(this, &Grid::onSelectLayerMouseOver));
  wire(*selectLayer, MouseEvent::MOUSE_DOWN, Listener::method(this, &Grid::onSelectLayerMouseDown));
  wire(*selectLayer, MouseEvent::MOUSE_UP, Listener::method(this, &Grid::onSelectLayerMouseUp));
}

bool Grid::set_enabled(bool v) {
  if (v == _enabled) return v;
  _enabled = v;
  TRACE(std::string("Grid enabled:") + (v ? "true" : "false"));
  worldDragging = false;
  if (world) {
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
  dragOffsetY = 0;
  if (world) {
    cursor->set_scaleX(world->get_scaleX());
    cursor->set_scaleY(world->get_scaleY());
  }
  if (const auto stage = get_stage()) {
    hookEditing(*stage, v);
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
  if (v != _modalLock) dropHover();
  _modalLock = v;
  if (toolbar()) toolbar()->set_enabled(!v);
  return v;
}

void Grid::editLevel(bool flag) {
  editing = flag;
  set_cursorVisible(flag);
  if (toolbar()) toolbar()->editLevel(flag);
}

void Grid::onLevelLoad() {
  hookLevelSurface(true);
  if (RunState::playOnly) return;
  if (toolbar()) toolbar()->resetTool();
  returningFromUIClick = false;
}

void Grid::onLevelUnload() {
  hookLevelSurface(false);
  if (!RunState::isEditing()) return;
  if (!world) {
    TRACE("no world to reset after the level unload");
    return;
  }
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
  if (!tutorial) return;
  if (tutorial->get_parent().get() == this) removeChild(tutorial);
  tutorial->stopRunning();
}

void Grid::buildGrid() {
  if (RunHooks::drawBackground) RunHooks::drawBackground();
}
