#pragma once
// The zoom tool: a drag zooms the world about the stage centre, along the axis its first move picks (right or
// up zooms in); a click without a drag goes back to full size. The wheel zooms by steps through it too.
#include "editor/level/EditingTool.hpp"
#include "editor/level/GridTool.hpp"

class ZoomTool : public GridTool {
 public:
  using GridTool::GridTool;
  void press(const platform::geom::Point& pos) override;
  void move(game::Level& level) override;
  void release(const platform::geom::Point& pos) override;

  // To the scale `delta` (0: by the drag from the press, if any), within 0.25 to 4; `up`: the drag's release,
  // back to full size when it went less than the threshold.
  void handleZoom(double delta, bool up = false);
  // Back to full size, as a click where the pointer is.
  void resetZoom();

  double worldStartDragScale = 1.0;
  ZoomDragDir worldStartDragDir = ZoomDragDir::Pending;
};
