/*
 * Turns the grid's tool and zoom-axis values into fixed names for traces; a value outside the
 * listed enumerators leaves the switch and comes back as "?".
 */
#include "editor/level/EditingTool.hpp"

const char* toString(EditingTool tool) {
  switch (tool) {
    case EditingTool::Pointer: return "Pointer";
    case EditingTool::Move: return "Move";
    case EditingTool::Select: return "Select";
    case EditingTool::Zoom: return "Zoom";
  }
  return "?";
}

const char* toString(ZoomDragDir dir) {
  switch (dir) {
    case ZoomDragDir::Vertical: return "Vertical";
    case ZoomDragDir::Horizontal: return "Horizontal";
    case ZoomDragDir::Pending: return "Pending";
  }
  return "?";
}
