#pragma once
// The hand tool: a press and a drag past the threshold move the world; a click is a click on the level.
#include "editor/level/GridTool.hpp"

class HandTool : public GridTool {
 public:
  using GridTool::GridTool;
  void move(game::Level& level) override;
};
