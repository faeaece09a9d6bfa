#pragma once
// The game view's size as the position-dependent effects read it when they are built.
#include <string>

namespace shaders {

struct WorldView {
  // Width and height in pixels; a missing or empty dimension counts as one pixel, so nothing divides by 0.
  double width = 1;
  double height = 1;
  bool empty = false;  // the world's view had a dimension of 0 or less

  static WorldView read();
  // The trace an effect gives for an empty view.
  static std::string emptyNote(const WorldView& view);
};

}  // namespace shaders
