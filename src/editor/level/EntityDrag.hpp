#pragma once
// One entity dragged with the pointer tool: pressed, taken out of the level once the pointer has gone past
// the threshold, carried on a sprite of the grid under the pointer, and dropped into the cell under its
// origin.
#include <memory>
#include <optional>

#include "platform/geom/Point.hpp"

namespace core {
class Entity;
}
namespace platform::display {
class Sprite;
}
class GridSelection;
class GridView;
class WorldPan;

class EntityDrag {
 public:
  // The entity being dragged and the sprite that carries its image under the pointer.
  struct DraggingTile {
    std::shared_ptr<core::Entity> entity;
    std::shared_ptr<platform::display::Sprite> sprite;
  };

  EntityDrag(GridView& view, GridSelection& selection, WorldPan& pan) : view_(view), selection_(selection), pan_(pan) {}

  // The press on the single selection past the threshold: its picture leaves the level for the drag sprite.
  void checkForTileDrag();
  // The picture into the cursor's cell, the entity back into the level and saved.
  void dropDraggingTile();
  // A press or a drag holds the entity.
  bool holding() const { return tileStartDragPos || draggingTile; }
  // The drag sprite, while one carries the picture.
  const platform::display::Sprite* draggedSprite() const;

  std::optional<DraggingTile> draggingTile;
  std::optional<platform::geom::Point> tileStartDragPos;
  // The point pressed, in the picture's coordinates.
  platform::geom::Point pointCache{0, 0};

 private:
  GridView& view_;
  GridSelection& selection_;
  WorldPan& pan_;
};
