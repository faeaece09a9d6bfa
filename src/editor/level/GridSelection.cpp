// Hovering and dragging single entities, the rubber band, and moving the multi-selection by whole cells.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "editor/edits/LevelEdits.hpp"
#include "editor/level/Grid.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/app/PageBridge.hpp"
#include "platform/display/GlowFilter.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Listener.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "render/IRenderSurface.hpp"
#include "widgets/PopUp.hpp"
#include "widgets/SimpleSprite.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/WheelMenu.hpp"

namespace grid_selection {

// Entities by address, for the length of one evaluation while a list holds them: open addressing over a
// power-of-two table that keeps its size, so a band over thousands of entities allocates nothing once grown.
class EntitySet {
 public:
  void clear() {
    if (count_ == 0) return;
    std::fill(slots_.begin(), slots_.end(), nullptr);
    count_ = 0;
  }
  // False when null or already held.
  bool insert(const core::Entity* e) {
    if (!e) return false;
    if ((count_ + 1) * 2 > slots_.size()) grow();
    std::size_t i = home(e);
    while (slots_[i]) {
      if (slots_[i] == e) return false;
      i = (i + 1) & (slots_.size() - 1);
    }
    slots_[i] = e;
    ++count_;
    return true;
  }
  bool contains(const core::Entity* e) const {
    if (!e || count_ == 0) return false;
    for (std::size_t i = home(e); slots_[i]; i = (i + 1) & (slots_.size() - 1))
      if (slots_[i] == e) return true;
    return false;
  }

 private:
  std::size_t home(const core::Entity* e) const {
    // Fibonacci hashing of the address; the low bits are alignment.
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(e) >> 4);
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & (slots_.size() - 1);
  }
  void grow() {
    std::vector<const core::Entity*> old(std::max<std::size_t>(64, slots_.size() * 2), nullptr);
    old.swap(slots_);
    count_ = 0;
    for (const auto* e : old)
      if (e) insert(e);
  }
  std::vector<const core::Entity*> slots_;
  std::size_t count_ = 0;
};

}  // namespace grid_selection

struct Grid::SelectScratch {
  std::vector<EntityPtr> covered;    // the entities of the covered cells, in look-up order
  grid_selection::EntitySet listed;  // the entities in `covered` (it holds them)
  grid_selection::EntitySet kept;    // during an update: the entities of the new list
  grid_selection::EntitySet chosen;  // during an update: the entities of selectedList
};

namespace grid_selection {

namespace num = platform::system::num;
using platform::geom::Point;

const char* boolText(bool v) { return v ? "true" : "false"; }

// The stage's pointer in stage pixels, as the display objects' conversions take it.
Point stagePointer(const Grid& grid) {
  const auto stage = grid.get_stage();
  return stage ? Point(stage->get_mouseX(), stage->get_mouseY()) : Point(0, 0);
}

// The level the grid edits, or null with a trace naming the step that needs one.
std::shared_ptr<game::Level> editedLevel(const Grid& grid, const char* step) {
  auto level = grid.world ? grid.world->get_level() : nullptr;
  if (!level) TRACE(std::string("ERROR - no level to ") + step);
  return level;
}

// Takes an image out of the select layer (when it is there) and back into the entity's wrapper, if any.
void returnImage(platform::display::Sprite& selectLayer, const core::Entity& entity) {
  const auto& image = entity.get_image();
  if (!image) return;
  if (image->get_parent().get() == &selectLayer) selectLayer.removeChild(image);
  if (entity.imageWrapper) entity.imageWrapper->addChild(image);
}

// The entity whose image is the first child of a pointer target; traces and answers null otherwise.
std::shared_ptr<core::Entity> entityOfTarget(const std::shared_ptr<platform::events::EventDispatcher>& pointed,
                                             const std::string& weirdText, const char* nullText, bool nameTheChild) {
  const auto target = std::dynamic_pointer_cast<platform::display::DisplayObjectContainer>(pointed);
  const auto child = target && target->get_numChildren() > 0 ? target->getChildAt(0) : nullptr;
  if (!child) {
    TRACE(nullText);
    return nullptr;
  }
  const auto image = std::dynamic_pointer_cast<assets::Image>(child);
  auto entity = image ? image->entity.lock() : nullptr;
  if (!entity) {
    TRACE(nameTheChild ? weirdText + child->get_name() : weirdText);
    return nullptr;
  }
  return entity;
}

// The hover or press pick: the entity becomes the first entry of the selection, its container glows and
// comes to the front of its parent.
void pick(Grid& grid, const std::shared_ptr<platform::events::EventDispatcher>& pointed,
          const std::shared_ptr<core::Entity>& entity) {
  if (grid.selectedList.empty())
    grid.selectedList.push_back(entity);
  else
    grid.selectedList.front() = entity;
  const auto target = std::dynamic_pointer_cast<platform::display::DisplayObject>(pointed);
  if (grid.blueGlow) target->set_filters({grid.blueGlow});
  if (const auto parent = target->get_parent()) parent->setChildIndex(target, parent->get_numChildren() - 1);
}

// An offset in pixels as whole cells: under half a cell is none, otherwise the nearest (halves away up).
double wholeCells(double pixels, std::int32_t size) {
  if (size <= 0 || std::fabs(pixels) < size / 2.0) return 0;
  return std::floor(pixels / size + 0.5);
}

}  // namespace grid_selection

// Unity builds join this file with others: no using-directive, an alias of a name unique to this unit.
namespace gsel = grid_selection;
namespace num = platform::system::num;

Grid::SelectScratch& Grid::selectScratch() {
  if (!selectScratch_) selectScratch_ = std::make_shared<SelectScratch>();
  return *selectScratch_;
}

// --- hovering and pressing entities ---

void Grid::onEntityMouseOver(platform::events::MouseEvent& event) { hoverEntity(event.get_target()); }

void Grid::hoverEntity(const std::shared_ptr<platform::events::EventDispatcher>& target) {
  if (RunState::playOnly) {
    TRACE("No entity select in playMode...");
    return;
  }
  if (currentTool != EditingTool::Pointer) return;
  const bool open = isEntityWindowOpen();
  if (!selectedList.empty() || open) {
    TRACE(std::string("skip entity select - open:") + gsel::boolText(open) +
          " selected:" + gsel::boolText(selectedList.size() == 1));
    return;
  }
  auto entity = gsel::entityOfTarget(target, "ERROR - got weird type in onEntityMouseOver",
                                     "ERROR - null image in onEntityMouseOver", false);
  if (entity) gsel::pick(*this, target, entity);
}

void Grid::hoverUnderPointer() {
  const auto stage = get_stage();
  const auto level = world ? world->get_level() : nullptr;
  const auto surface = level ? std::dynamic_pointer_cast<platform::display::DisplayObjectContainer>(level->renderSurface)
                             : nullptr;
  if (!stage || !surface) return;
  const auto target = stage->hitTarget(stage->get_mouseX(), stage->get_mouseY());
  // Only an entity's picture on the level is hovered; the stage answers itself over nothing.
  if (!target || target.get() == surface.get() || !surface->contains(target)) return;
  hoverEntity(target);
}

void Grid::dropHover() {
  if (isEntityWindowOpen()) return;
  deselect();
  // Nothing to bring back: the pointer was not on it when the selection went.
  prevSelectedList.clear();
}

bool Grid::underPointer(const EntityPtr& entity) {
  if (!entity) return false;
  const auto level = world ? world->get_level() : nullptr;
  const auto* cell = level ? level->editingCell(cellX, cellY) : nullptr;
  if (cell && std::find(cell->begin(), cell->end(), entity) != cell->end()) return true;
  // A picture may reach beyond the cells the entity stands on.
  const auto stage = get_stage();
  const auto target = stage && entity->imageWrapper ? stage->hitTarget(stage->get_mouseX(), stage->get_mouseY()) : nullptr;
  return target && target->isSelfOrAncestor(entity->imageWrapper.get());
}

void Grid::onEntityMouseDown(platform::events::MouseEvent& event) {
  if (RunState::playOnly) {
    TRACE("No entity select in playMode...");
    return;
  }
  if (currentTool != EditingTool::Pointer) return;
  if (isEntityWindowOpen()) {
    TRACE(std::string("skip entity click - open:true selected:") + gsel::boolText(!selectedList.empty()));
    return;
  }
  auto entity = gsel::entityOfTarget(
      event.get_target(), "ERROR - weird type in onEntityMouseDown:", "ERROR null target in onEntityMouseDown", true);
  if (entity) gsel::pick(*this, event.get_target(), entity);
}

void Grid::onEntityMouseOut(platform::events::MouseEvent&) {
  // A press on the entity keeps it until the release: the pointer leaves a small picture before it has
  // travelled the drag threshold, and unselecting it then would make a drag from its middle impossible.
  if (tileStartDragPos || draggingTile) return;
  if (!isEntityWindowOpen()) deselect();
}

bool Grid::isEntityWindowOpen() const { return view_.isEntityWindowOpen(); }

// --- dragging one entity ---

void Grid::checkForTileDrag() {
  if (draggingTile || !tileStartDragPos || selectedList.size() != 1) return;
  const EntityPtr e = selectedList.front();
  if (!e || !e->get_image()) return;
  if (distance(pointerPos(), *tileStartDragPos) < DRAG_THRESHOLD) return;
  const auto level = gsel::editedLevel(*this, "drag an entity out of");
  if (!level) return;

  TRACE("world.stopDrag");
  world->stopDrag();
  worldDragging = false;
  resetSelectLayer();
  const gsel::Point stagePos = gsel::stagePointer(*this);
  // The point pressed, not the one the pointer has reached by now: the picture catches up with the whole move,
  // also a fast one whose first step went far past the threshold.
  const double density = RunState::screenDensity > 1.0 ? RunState::screenDensity : 1.0;
  pointCache = e->get_image()->globalToLocal({tileStartDragPos->x * density, tileStartDragPos->y * density});

  level->removeEntity(e);
  const auto image = e->get_image();
  if (!image) {
    TRACE("Something went really wrong when trying to drag object, Abort...");
    return;
  }
  draggingTile = DraggingTile{e, nullptr};
  TRACE("we are dragging an object:" + e->toString());

  auto sprite = std::make_shared<platform::display::Sprite>();
  sprite->set_scaleX(world->get_scaleX());
  sprite->set_scaleY(world->get_scaleY());
  sprite->addChild(image);
  image->set_x(0);
  image->set_y(0);
  addChild(sprite);
  draggingTile->sprite = sprite;
  // The grabbed point stays under the pointer, in the grid's own coordinates.
  const gsel::Point local = globalToLocal(stagePos);
  sprite->set_x(local.x - pointCache.x * sprite->get_scaleX());
  sprite->set_y(local.y - pointCache.y * sprite->get_scaleY());
  sprite->startDrag(false);
  TRACE("drag");
}

void Grid::dropDraggingTile() {
  if (!draggingTile) return;
  tileStartDragPos.reset();
  const DraggingTile tile = *draggingTile;
  const EntityPtr& e = tile.entity;
  const auto image = e ? e->get_image() : nullptr;
  if (e && image) {
    if (const auto& sprite = tile.sprite) {
      sprite->stopDrag();
      if (image->get_parent() == sprite) sprite->removeChild(image);
      if (sprite->get_parent().get() == this) removeChild(sprite);
    }
    const std::int32_t size = get_size();
    const std::int32_t x = num::mul(cellX, size);
    const std::int32_t y = num::mul(cellY, size);
    TRACE("DROP TILE into cell: " + num::intToString(cellX) + "," + num::intToString(cellY));
    TRACE("SET DISPLAY POS: " + num::intToString(x) + "," + num::intToString(y));
    e->setDisplayPos(x, y);
    const double sx = image->get_scaleX();
    const double sy = image->get_scaleY();
    if (sx != 1 || sy != 1) {
      TRACE("SET SCALE: " + num::numberToString(sx) + "," + num::numberToString(sy));
      image->setScale(sx, sy, num::toInt(std::trunc(x + size / 2.0)), num::toInt(std::trunc(y + size / 2.0)));
    }
    if (const auto level = gsel::editedLevel(*this, "drop the dragged entity into")) {
      e->reset();
      level->insert(e);
      image->physicsDirty = true;
      e->preRender();
      e->save();
      TRACE("RESULT5 image - image:" + num::numberToString(image->get_x()) + "," + num::numberToString(image->get_y()));
    }
  }
  draggingTile.reset();
}

void Grid::arrangeEntityWindow(const EntityPtr& entity) {
  view_.arrangeEntityWindow(entity, platform::events::Listener::method(this, &Grid::clickHole));
}

// --- the single selection ---

void Grid::deselect() {
  if (currentTool != EditingTool::Pointer) return;
  if (scaleHandle) scaleHandle->set_visible(false);
  if (!selectedList.empty()) prevSelectedList = selectedList;
  for (const auto& e : selectedList)
    if (e && e->imageWrapper) e->imageWrapper->set_filters({});
  selectedList.clear();
  selectLayer->set_visible(false);
}

void Grid::reselect() {
  if (prevSelectedList.empty()) return;
  selectedList = prevSelectedList;
  prevSelectedList = {};
  const auto restored = selectedList;
  for (const auto& e : restored) {
    if (!e || !e->imageWrapper) continue;
    if (scaleHandle) scaleHandle->set_visible(true);
    TRACE("+++++ RESELECT > " + e->toString());
    selectedList.front() = e;
    if (blueGlow)
      e->imageWrapper->set_filters({blueGlow});
    else
      e->imageWrapper->set_filters({});
  }
  // The handle shows at the picture it resizes, not where it was last left.
  if (singleSelection()) positionScaleHandle();
}

// --- the multi-selection ---

void Grid::resetSelectLayer() { view_.resetSelectLayer(); }

void Grid::deselectMulti() {
  while (!selectedList.empty()) {
    const EntityPtr e = std::move(selectedList.back());
    selectedList.pop_back();
    if (e) gsel::returnImage(*selectLayer, *e);
  }
  refreshSelectFilters();
}

void Grid::updateSelectList(const std::vector<EntityPtr>& list) {
  resetSelectLayer();
  auto& scratch = selectScratch();
  // The band's own list comes with its set already made.
  const bool fromBand = &list == &scratch.covered;
  if (!fromBand) {
    scratch.kept.clear();
    for (const auto& e : list) scratch.kept.insert(e.get());
  }
  const auto& kept = fromBand ? scratch.listed : scratch.kept;
  // Leaving, last first; the rest keep their order.
  bool anyLeft = false;
  for (auto it = selectedList.rbegin(); it != selectedList.rend(); ++it) {
    if (kept.contains(it->get())) continue;
    anyLeft = true;
    if (*it) gsel::returnImage(*selectLayer, **it);
  }
  if (anyLeft)
    selectedList.erase(std::remove_if(selectedList.begin(), selectedList.end(),
                                      [&](const EntityPtr& e) { return !kept.contains(e.get()); }),
                       selectedList.end());
  scratch.chosen.clear();
  for (const auto& e : selectedList) scratch.chosen.insert(e.get());
  for (const auto& e : list) {
    if (!scratch.chosen.insert(e.get())) continue;
    selectedList.push_back(e);
    const auto& image = e->get_image();
    if (!image) continue;
    if (e->imageWrapper && image->get_parent() == e->imageWrapper) e->imageWrapper->removeChild(image);
    selectLayer->addChild(image);
    selectLayer->set_visible(true);
  }
  scratch.kept.clear();
  scratch.chosen.clear();
  refreshSelectFilters();
}

void Grid::refreshSelectFilters() {
  if (selectLayer->get_numChildren() > 0 && multiglow)
    selectLayer->set_filters({multiglow});
  else if (!selectLayer->get_filters().empty())
    selectLayer->set_filters({});
}

// --- the rubber band ---

void Grid::handleSelect() {
  if (!worldStartDragPos) {
    selectIndicator->set_visible(false);
    selectedRect.reset();
    selectedRectCache.reset();
    return;
  }
  const std::int32_t size = get_size();
  if (!world || size <= 0) return;
  mousePointer = world->globalToLocal(gsel::stagePointer(*this));
  const double column = std::floor(mousePointer.x / size);
  const double row = std::floor(mousePointer.y / size);
  if (!selectedRect) {
    selectedRect = platform::geom::Rectangle(column, row, 0, 0);
    isSelecting = true;
  } else {
    selectedRect->width = column - selectedRect->x;
    selectedRect->height = row - selectedRect->y;
  }

  selectIndicator->set_visible(true);
  auto& g = selectIndicator->get_graphics();
  g.clear();
  g.lineStyle(2, static_cast<std::uint32_t>(com::corvix::components::Style::SELECT_RECT_OUTLINE));
  g.beginFill(static_cast<std::uint32_t>(com::corvix::components::Style::SELECT_RECT_FILL), 0.2);
  // From the press point, in the grid's own coordinates.
  const gsel::Point start = globalToLocal(*worldStartDragPos);
  const gsel::Point now = globalToLocal(pointerPos());
  drawRect.x = std::min(start.x, now.x);
  drawRect.width = std::fabs(now.x - start.x);
  drawRect.y = std::min(start.y, now.y);
  drawRect.height = std::fabs(now.y - start.y);
  g.drawRoundRect(drawRect.x, drawRect.y, drawRect.width, drawRect.height, 6, 6);
  findSelectedEntities();
}

void Grid::findSelectedEntities() {
  if (!selectedRect) return;
  const auto& r = *selectedRect;
  if (!selectedRectCache) {
    selectedRectCache = r;
  } else if (selectedRectCache->x == r.x && selectedRectCache->y == r.y && selectedRectCache->width == r.width &&
             selectedRectCache->height == r.height) {
    return;
  }
  std::int64_t minX = num::toInt(r.x), maxX = num::toInt(r.x + r.width);
  std::int64_t minY = num::toInt(r.y), maxY = num::toInt(r.y + r.height);
  if (minX > maxX) std::swap(minX, maxX);
  if (minY > maxY) std::swap(minY, maxY);
  const auto level = gsel::editedLevel(*this, "select from");
  if (!level) return;
  auto& scratch = selectScratch();
  scratch.covered.clear();
  scratch.listed.clear();
  for (std::int64_t x = minX; x <= maxX; ++x)
    for (std::int64_t y = minY; y <= maxY; ++y)
      if (const auto* cell = level->editingCell(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)))
        for (const auto& e : *cell)
          if (scratch.listed.insert(e.get())) scratch.covered.push_back(e);
  updateSelectList(scratch.covered);
  // Held only while evaluating: the selection keeps what it needs.
  scratch.covered.clear();
  scratch.listed.clear();
  selectedRectCache = r;
}

// --- moving the multi-selection ---

void Grid::onSelectLayerMouseOver(platform::events::MouseEvent&) {
  if (isSelecting) return;
  // No cursor name: the page's own cursor comes back.
  if (platform::app::PageBridge::available()) platform::app::PageBridge::apply("setCursor", {});
}

void Grid::onSelectLayerMouseDown(platform::events::MouseEvent& event) {
  selectLayerStartDragPos = gsel::Point(selectLayer->get_x(), selectLayer->get_y());
  selectLayer->startDrag(false);
  event.stopImmediatePropagation();
}

void Grid::onSelectLayerMouseUp(platform::events::MouseEvent& event) {
  TRACE("onSelectLayerMouseUp");
  TRACE("STOP DRAG:" + num::numberToString(selectLayer->get_x()) + "," + num::numberToString(selectLayer->get_y()));
  selectLayer->stopDrag();
  if (isSelecting) {
    TRACE("ignore clicks while selecting");
    return;
  }
  if (selectLayerStartDragPos) {
    const gsel::Point at(selectLayer->get_x(), selectLayer->get_y());
    if (distance(at, *selectLayerStartDragPos) < DRAG_THRESHOLD) {
      if (selectMenu) selectMenu->show();
    } else {
      moveSelection();
    }
  }
  selectLayerStartDragPos.reset();
  resetSelectLayer();
  event.stopImmediatePropagation();
}

void Grid::moveSelection() {
  // Snapped to 32 pixels in the grid's coordinates, then measured in world pixels and cells.
  selectLayer->set_x(nearest32(selectLayer->get_x()));
  selectLayer->set_y(nearest32(selectLayer->get_y()));
  double dx = selectLayer->get_x() - selectLayerStartDragPos->x;
  double dy = selectLayer->get_y() - selectLayerStartDragPos->y;
  TRACE("dx:" + num::numberToString(dx) + " dy:" + num::numberToString(dy));
  dx /= world->get_scaleX();
  dy /= world->get_scaleY();
  const std::int32_t size = get_size();
  dx = gsel::wholeCells(dx, size);
  dy = gsel::wholeCells(dy, size);
  TRACE("cells dx:" + num::numberToString(dx) + " dy:" + num::numberToString(dy));
  const auto level = gsel::editedLevel(*this, "move the selection in");
  if (!level) return;

  std::string ids;
  const auto moving = selectedList;
  for (const auto& e : moving) {
    if (!e || e->get_cleaned()) {
      TRACE("ERROR - skipping a released entity in the selection move");
      continue;
    }
    if (!ids.empty()) ids += ",";
    ids += num::intToString(e->get_id());
    level->removeEntity(e);
    level->think(0);
    if (e->get_cleaned()) {
      TRACE("ERROR - entity released while moving the selection:" + e->toString());
      continue;
    }
    const std::int32_t column = num::toInt(std::trunc(e->gridPos.x + dx));
    const std::int32_t row = num::toInt(std::trunc(e->gridPos.y + dy));
    e->setDisplayPos(num::mul(column, size), num::mul(row, size));
    e->reset();
    level->insert(e);
    if (const auto& image = e->get_image()) image->physicsDirty = true;
    e->preRender();
  }
  if (selectClient)
    edits::moveEntities(*selectClient, game::World::get_instance()->id, dx, dy, ids);
  else
    TRACE("ERROR - no select client to send move_list");
  deselectMulti();
}
