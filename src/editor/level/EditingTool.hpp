#pragma once
// The grid's tools (the shell names them too) and the axis a zoom drag follows.
#include "editor/shell/LevelEditing.hpp"

enum class ZoomDragDir { Vertical = 0, Horizontal = 1, Pending = 2 };

// The name of a tool or drag axis as traces print it ("Pointer", "Horizontal"…).
const char* toString(EditingTool tool);
const char* toString(ZoomDragDir dir);
