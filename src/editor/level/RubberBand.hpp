#pragma once
// The select tool's rubber band: a rounded outline from the press to the pointer, and the entities of the
// cells it covers selected as it grows or shrinks.
#include <memory>
#include <optional>
#include <vector>

#include "editor/level/EntitySet.hpp"
#include "platform/geom/Point.hpp"
#include "platform/geom/Rectangle.hpp"

namespace core {
class Entity;
}
class GridSelection;
class GridView;

class RubberBand {
 public:
  RubberBand(GridView& view, GridSelection& selection) : view_(view), selection_(selection) {}

  // The band from the press (none: no band, the outline hidden) to the pointer.
  void handleSelect(const std::optional<platform::geom::Point>& start);
  // The entities of the covered cells become the selection, when the cells differ from the last time.
  void findSelectedEntities();

  // The covered cells: column and row of the press, and the extent to the pointer's cell.
  std::optional<platform::geom::Rectangle> selectedRect;
  std::optional<platform::geom::Rectangle> selectedRectCache;
  // The outline in the grid's coordinates.
  platform::geom::Rectangle drawRect{0, 0, 1, 1};

 private:
  GridView& view_;
  GridSelection& selection_;
  // Kept across evaluations so a drag over thousands of entities allocates little: the covered entities,
  // and the set that answers "already listed".
  std::vector<std::shared_ptr<core::Entity>> covered_;
  EntitySet listed_;
};
