#pragma once
// The grid's tools and the axis a zoom drag follows.

enum class EditingTool { Pointer = 0, Move = 1, Select = 2, Zoom = 3 };
enum class ZoomDragDir { Vertical = 0, Horizontal = 1, Pending = 2 };

// The name of a tool or drag axis as traces print it ("Pointer", "Horizontal"…).
const char* toString(EditingTool tool);
const char* toString(ZoomDragDir dir);
