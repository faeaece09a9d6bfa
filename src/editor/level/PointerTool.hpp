#pragma once
// The pointer tool: a press on the hovered entity starts its drag, one while clone painting paints, one
// elsewhere drags the world; a click opens the edit menu on the selected entity or the create menu on an
// empty cell. The moves keep the cell cursor and its position label on the cell under the pointer.
#include "editor/level/GridTool.hpp"

class PointerTool : public GridTool {
 public:
  using GridTool::GridTool;
  void press(const platform::geom::Point& pos) override;
  void move(game::Level& level) override;
  void release(const platform::geom::Point& pos) override;
};
