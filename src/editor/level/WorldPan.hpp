#pragma once
// The world dragged with the pointer: where the press was, whether the world follows the pointer yet, and
// how far the drags so far have moved it.
#include <cstdint>
#include <optional>

#include "platform/geom/Point.hpp"

class GridView;

class WorldPan {
 public:
  // Pixels, taken from the start value of the density (1.0): the threshold does not grow on dense screens.
  static constexpr double DRAG_THRESHOLD = 20.0 * 1.0;

  explicit WorldPan(GridView& view) : view_(view) {}

  // The world follows the pointer once it has gone past the threshold from the press.
  void checkForWorldDrag();

  // Straight-line distance between two pointer positions, for the drag thresholds of every part.
  static double distance(const platform::geom::Point& a, const platform::geom::Point& b);

  std::optional<platform::geom::Point> worldStartDragPos;
  bool worldDragging = false;
  std::int32_t dragOffsetX = 0;
  std::int32_t dragOffsetY = 0;

 private:
  GridView& view_;
};
