#pragma once
// The select tool: a press and a drag draw the rubber band, whose cells' entities become the selection.
#include "editor/level/GridTool.hpp"

class SelectTool : public GridTool {
 public:
  using GridTool::GridTool;
  void move(game::Level& level) override;
};
