/*
 * Turns a drag into an outline and a selection. Each handleSelect call with a press point measures
 * the band twice: in world cells, from which findSelectedEntities makes the selection, and in the
 * grid's coordinates, for the outline. The first such call fixes the starting cell and later ones
 * change only the extent. A call without a point ends the band and drops both rectangles, so that
 * the next band starts anew.
 */
#include "editor/level/RubberBand.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "editor/level/GridSelection.hpp"
#include "editor/level/GridView.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/system/Num.hpp"
#include "widgets/components/Style.hpp"

void RubberBand::handleSelect(const std::optional<platform::geom::Point>& start) {
  auto& indicator = *view_.selectIndicator;
  if (!start) {
    indicator.set_visible(false);
    selectedRect.reset();
    selectedRectCache.reset();
    return;
  }
  const std::int32_t size = RunState::cellSize;
  const auto& world = view_.world;
  if (!world || size <= 0) return;
  view_.mousePointer = world->globalToLocal(view_.stagePointer());
  // Floored, not truncated, so that cells left of or above the world's origin stay distinct: x -10
  // with 30-pixel cells is column -1, not 0.
  const double column = std::floor(view_.mousePointer.x / size);
  const double row = std::floor(view_.mousePointer.y / size);
  if (!selectedRect) {
    selectedRect = platform::geom::Rectangle(column, row, 0, 0);
    selection_.isSelecting = true;
  } else {
    // The extent is signed and counts steps between cells: from column 5 to column 2 it is -3, and
    // 0 while the pointer is in the starting cell.
    selectedRect->width = column - selectedRect->x;
    selectedRect->height = row - selectedRect->y;
  }

  indicator.set_visible(true);
  auto& g = indicator.get_graphics();
  g.clear();
  g.lineStyle(2, static_cast<std::uint32_t>(com::corvix::components::Style::SELECT_RECT_OUTLINE));
  g.beginFill(static_cast<std::uint32_t>(com::corvix::components::Style::SELECT_RECT_FILL), 0.2);
  // From the press point, in the grid's own coordinates.
  const platform::geom::Point from = view_.host.globalToLocal(*start);
  const platform::geom::Point now = view_.host.globalToLocal(view_.pointerPos());
  drawRect.x = std::min(from.x, now.x);
  drawRect.width = std::fabs(now.x - from.x);
  drawRect.y = std::min(from.y, now.y);
  drawRect.height = std::fabs(now.y - from.y);
  g.drawRoundRect(drawRect.x, drawRect.y, drawRect.width, drawRect.height, 6, 6);
  findSelectedEntities();
}

void RubberBand::findSelectedEntities() {
  namespace num = platform::system::num;
  if (!selectedRect) return;
  const auto& r = *selectedRect;
  // Pointer moves within one cell leave the rectangle equal to the cached one and end here, which
  // spares the walk over the cells.
  if (!selectedRectCache) {
    selectedRectCache = r;
  } else if (selectedRectCache->x == r.x && selectedRectCache->y == r.y && selectedRectCache->width == r.width &&
             selectedRectCache->height == r.height) {
    return;
  }
  // Kept in 64 bits so that the inclusive loops below can step past the largest 32-bit cell number
  // without overflowing.
  std::int64_t minX = num::toInt(r.x), maxX = num::toInt(r.x + r.width);
  std::int64_t minY = num::toInt(r.y), maxY = num::toInt(r.y + r.height);
  // A band dragged left or up arrives reversed: column 5 with width -3 gives 5 and 2, swapped here
  // to cover columns 2 to 5.
  if (minX > maxX) std::swap(minX, maxX);
  if (minY > maxY) std::swap(minY, maxY);
  const auto level = view_.editedLevel("select from");
  if (!level) return;
  covered_.clear();
  listed_.clear();
  // Both ends are included, so a band of zero extent still covers its one cell. An entity found in
  // several cells is listed at the first only.
  for (std::int64_t x = minX; x <= maxX; ++x)
    for (std::int64_t y = minY; y <= maxY; ++y)
      if (const auto* cell = level->editingCell(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)))
        for (const auto& e : *cell)
          if (listed_.insert(e.get())) covered_.push_back(e);
  selection_.updateSelectList(covered_, &listed_);
  // Held only while evaluating: the selection keeps what it needs.
  covered_.clear();
  listed_.clear();
  selectedRectCache = r;
}
