#pragma once
// The scale handle at the single selection's picture corner: pressed and dragged, it scales the entity,
// snapping its size to whole cells when close; the release saves the new scale.
#include <cstdint>
#include <optional>

#include "platform/geom/Point.hpp"

class GridSelection;
class GridView;

class ScaleHandle {
 public:
  ScaleHandle(GridView& view, GridSelection& selection) : view_(view), selection_(selection) {}

  // The press on the handle: the size and scale it starts from.
  void onScaleMouseDown();
  // The pointer moved while the handle is held.
  void updateScale();
  // On the release: a changed scale of the single selection is saved.
  void saveIfScaled();
  // On the release: the handle held goes back to the picture's corner.
  void letGo();

  // Where the handle was pressed, while it is held.
  std::optional<platform::geom::Point> scalePoint;
  std::int32_t startingW = 0, startingH = 0;  // the image's size at the press, truncated
  platform::geom::Point scaleDragPos{0, 0};
  platform::geom::Point startingScale{1, 1};
  bool scaleDirty = false;

 private:
  GridView& view_;
  GridSelection& selection_;
};
