/*
 * Measures how far the pointer is from the press and starts the world's drag once that exceeds the
 * threshold.
 */
#include "editor/level/WorldPan.hpp"

#include <cmath>

#include "editor/level/GridView.hpp"
#include "game/World.hpp"
#include "platform/system/Trace.hpp"

void WorldPan::checkForWorldDrag() {
  if (!worldStartDragPos || !view_.world) return;
  // At exactly 20 pixels, such as 12 across and 16 down, the world still stays put.
  if (distance(view_.pointerPos(), *worldStartDragPos) <= DRAG_THRESHOLD) return;
  TRACE("we dragged far enough, start moving world");
  view_.world->startDrag();
  worldDragging = true;
}

double WorldPan::distance(const platform::geom::Point& a, const platform::geom::Point& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}
