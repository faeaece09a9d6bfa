#include "editor/level/GridSelection.hpp"

#include <algorithm>
#include <string>

#include "assets/Image.hpp"
#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/level/GridView.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "render/IRenderSurface.hpp"
#include "platform/display/GlowFilter.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Trace.hpp"

namespace grid_selection {

const char* boolText(bool v) { return v ? "true" : "false"; }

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

}  // namespace grid_selection

// Unity builds join this file with others: no using-directive, an alias of a name unique to this unit.
namespace gsel = grid_selection;

// --- hovering and pressing entities ---

void GridSelection::pick(const std::shared_ptr<platform::events::EventDispatcher>& pointed, const EntityPtr& entity) {
  if (selectedList.empty())
    selectedList.push_back(entity);
  else
    selectedList.front() = entity;
  const auto target = std::dynamic_pointer_cast<platform::display::DisplayObject>(pointed);
  if (view_.blueGlow) target->set_filters({view_.blueGlow});
  if (const auto parent = target->get_parent()) parent->setChildIndex(target, parent->get_numChildren() - 1);
}

void GridSelection::hoverEntity(const std::shared_ptr<platform::events::EventDispatcher>& target) {
  if (RunState::playOnly) {
    TRACE("No entity select in playMode...");
    return;
  }
  if (view_.currentTool != EditingTool::Pointer) return;
  const bool open = view_.isEntityWindowOpen();
  if (!selectedList.empty() || open) {
    TRACE(std::string("skip entity select - open:") + gsel::boolText(open) +
          " selected:" + gsel::boolText(selectedList.size() == 1));
    return;
  }
  auto entity = gsel::entityOfTarget(target, "ERROR - got weird type in onEntityMouseOver",
                                     "ERROR - null image in onEntityMouseOver", false);
  if (entity) pick(target, entity);
}

void GridSelection::hoverUnderPointer() {
  const auto stage = view_.host.get_stage();
  const auto level = view_.level();
  const auto surface = level ? std::dynamic_pointer_cast<platform::display::DisplayObjectContainer>(level->renderSurface)
                             : nullptr;
  if (!stage || !surface) return;
  const auto target = stage->hitTarget(stage->get_mouseX(), stage->get_mouseY());
  // Only an entity's picture on the level is hovered; the stage answers itself over nothing.
  if (!target || target.get() == surface.get() || !surface->contains(target)) return;
  hoverEntity(target);
}

void GridSelection::dropHover() {
  if (view_.isEntityWindowOpen()) return;
  deselect();
  // Nothing to bring back: the pointer was not on it when the selection went.
  prevSelectedList.clear();
}

bool GridSelection::underPointer(const EntityPtr& entity) const {
  if (!entity) return false;
  const auto level = view_.level();
  const auto* cell = level ? level->editingCell(view_.cellX, view_.cellY) : nullptr;
  if (cell && std::find(cell->begin(), cell->end(), entity) != cell->end()) return true;
  // A picture may reach beyond the cells the entity stands on.
  const auto stage = view_.host.get_stage();
  const auto target = stage && entity->imageWrapper ? stage->hitTarget(stage->get_mouseX(), stage->get_mouseY()) : nullptr;
  return target && target->isSelfOrAncestor(entity->imageWrapper.get());
}

void GridSelection::pressEntity(const std::shared_ptr<platform::events::EventDispatcher>& target) {
  if (RunState::playOnly) {
    TRACE("No entity select in playMode...");
    return;
  }
  if (view_.currentTool != EditingTool::Pointer) return;
  if (view_.isEntityWindowOpen()) {
    TRACE(std::string("skip entity click - open:true selected:") + gsel::boolText(!selectedList.empty()));
    return;
  }
  auto entity = gsel::entityOfTarget(target, "ERROR - weird type in onEntityMouseDown:",
                                     "ERROR null target in onEntityMouseDown", true);
  if (entity) pick(target, entity);
}

void GridSelection::leaveEntity(bool held) {
  // A press on the entity keeps it until the release: the pointer leaves a small picture before it has
  // travelled the drag threshold, and unselecting it then would make a drag from its middle impossible.
  if (held) return;
  if (!view_.isEntityWindowOpen()) deselect();
}

bool GridSelection::singleSelection() const { return selectedList.size() == 1 && selectedList.front() != nullptr; }

// --- the single selection ---

void GridSelection::deselect() {
  if (view_.currentTool != EditingTool::Pointer) return;
  if (view_.scaleHandle) view_.scaleHandle->set_visible(false);
  if (!selectedList.empty()) prevSelectedList = selectedList;
  for (const auto& e : selectedList)
    if (e && e->imageWrapper) e->imageWrapper->set_filters({});
  selectedList.clear();
  view_.selectLayer->set_visible(false);
}

void GridSelection::reselect() {
  if (prevSelectedList.empty()) return;
  selectedList = prevSelectedList;
  prevSelectedList = {};
  const auto restored = selectedList;
  for (const auto& e : restored) {
    if (!e || !e->imageWrapper) continue;
    if (view_.scaleHandle) view_.scaleHandle->set_visible(true);
    TRACE("+++++ RESELECT > " + e->toString());
    selectedList.front() = e;
    if (view_.blueGlow)
      e->imageWrapper->set_filters({view_.blueGlow});
    else
      e->imageWrapper->set_filters({});
  }
  // The handle shows at the picture it resizes, not where it was last left.
  if (singleSelection()) positionScaleHandle();
}

void GridSelection::positionScaleHandle() {
  if (selectedList.size() != 1) {
    TRACE("Error! no scalable entity selected");
    return;
  }
  const auto e = selectedList.front();
  const auto& handle = view_.scaleHandle;
  if (!e || !e->get_image() || !e->entityClass || !e->entityClass->get_image() || !handle) return;
  const auto& bounds = e->entityClass->get_image()->bounds;
  const auto corner = view_.host.globalToLocal(e->get_image()->localToGlobal({bounds.width, bounds.height}));
  handle->set_x(corner.x);
  handle->set_y(corner.y);
}

// --- the multi-selection ---

void GridSelection::deselectMulti() {
  while (!selectedList.empty()) {
    const EntityPtr e = std::move(selectedList.back());
    selectedList.pop_back();
    if (e) gsel::returnImage(*view_.selectLayer, *e);
  }
  refreshSelectFilters();
}

void GridSelection::updateSelectList(const std::vector<EntityPtr>& list, const EntitySet* listed) {
  view_.resetSelectLayer();
  auto& selectLayer = *view_.selectLayer;
  // The band's own list comes with its set already made.
  if (!listed) {
    kept_.clear();
    for (const auto& e : list) kept_.insert(e.get());
  }
  const auto& kept = listed ? *listed : kept_;
  // Leaving, last first; the rest keep their order.
  bool anyLeft = false;
  for (auto it = selectedList.rbegin(); it != selectedList.rend(); ++it) {
    if (kept.contains(it->get())) continue;
    anyLeft = true;
    if (*it) gsel::returnImage(selectLayer, **it);
  }
  if (anyLeft)
    selectedList.erase(std::remove_if(selectedList.begin(), selectedList.end(),
                                      [&](const EntityPtr& e) { return !kept.contains(e.get()); }),
                       selectedList.end());
  chosen_.clear();
  for (const auto& e : selectedList) chosen_.insert(e.get());
  for (const auto& e : list) {
    if (!chosen_.insert(e.get())) continue;
    selectedList.push_back(e);
    const auto& image = e->get_image();
    if (!image) continue;
    if (e->imageWrapper && image->get_parent() == e->imageWrapper) e->imageWrapper->removeChild(image);
    selectLayer.addChild(image);
    selectLayer.set_visible(true);
  }
  kept_.clear();
  chosen_.clear();
  refreshSelectFilters();
}

void GridSelection::refreshSelectFilters() {
  auto& selectLayer = *view_.selectLayer;
  if (selectLayer.get_numChildren() > 0 && view_.multiglow)
    selectLayer.set_filters({view_.multiglow});
  else if (!selectLayer.get_filters().empty())
    selectLayer.set_filters({});
}
