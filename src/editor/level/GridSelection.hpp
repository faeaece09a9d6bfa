#pragma once
// What the grid has selected: the entity hovered or pressed with the pointer tool (the single selection, the
// first entry of the list, glowing), or the entities a rubber band took onto the select layer. A selection
// let go is kept to bring back once the pointer returns from a window above the level.
#include <memory>
#include <vector>

#include "editor/level/EntitySet.hpp"

namespace core {
class Entity;
}
namespace platform::events {
class EventDispatcher;
}
class GridView;

class GridSelection {
 public:
  using EntityPtr = std::shared_ptr<core::Entity>;

  explicit GridSelection(GridView& view) : view_(view) {}

  // The hover pick of the entity whose picture is the pointer target (as a "mouseOver" on it makes).
  void hoverEntity(const std::shared_ptr<platform::events::EventDispatcher>& target);
  // The hover pick of what lies under a pointer that has not moved (the level moved under it).
  void hoverUnderPointer();
  // The hover selection let go as leaving its cell does, with nothing kept to bring back.
  void dropHover();
  // The press pick of the entity whose picture is the pointer target.
  void pressEntity(const std::shared_ptr<platform::events::EventDispatcher>& target);
  // The pointer left an entity's picture: a press that holds it keeps it until the release.
  void leaveEntity(bool held);
  // The entity stands in the cell under the cursor, or its picture is under the pointer.
  bool underPointer(const EntityPtr& entity) const;
  // Exactly one entry in the list, and it is set.
  bool singleSelection() const;

  void deselect();
  void reselect();
  // The scale handle at the single selection's picture corner.
  void positionScaleHandle();

  // The multi-selection's images back from the select layer, the list emptied.
  void deselectMulti();
  // The list becomes `list`: the entries that leave go back to their wrappers, the new ones onto the select
  // layer. `listed`, when given, holds exactly the entities of `list`.
  void updateSelectList(const std::vector<EntityPtr>& list, const EntitySet* listed = nullptr);
  // [multiglow] while the select layer holds an image, else none.
  void refreshSelectFilters();

  // The first entry is the single selection of the pointer tool.
  std::vector<EntityPtr> selectedList;
  std::vector<EntityPtr> prevSelectedList;
  // A rubber band is being drawn.
  bool isSelecting = false;

 private:
  // The pick: the entity becomes the first entry, its container glows and comes to the front.
  void pick(const std::shared_ptr<platform::events::EventDispatcher>& pointed, const EntityPtr& entity);

  GridView& view_;
  // During an update: the entities of the new list and of the selection, kept to allocate little.
  EntitySet kept_;
  EntitySet chosen_;
};
