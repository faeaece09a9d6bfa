#pragma once
// The arithmetic of fitting the world's view to the stage, apart from any display object, so that it can
// be checked case by case.
#include <cstdint>

#include "base/ScaleMode.hpp"

struct WorldFit {
  double xRatio = 1, yRatio = 1;  // logical stage over view, per axis
  double scaleX = 1, scaleY = 1;
  double x = 0, y = 0;  // the world's top-left corner, centred on the stage

  // The logical size of a stage side of this many pixels: divided by the density on dense screens (cut
  // towards zero).
  static std::int32_t logicalSize(std::int32_t stagePixels, double screenDensity);
  // Where a view side of this size at this scale starts when centred on a stage side (cut towards zero).
  static double centred(std::int32_t stageSize, std::int32_t viewSize, double scale);
  // The view fitted to the logical stage in this mode. The view must not be empty.
  static WorldFit fit(ScaleMode mode, std::int32_t stageWidth, std::int32_t stageHeight, std::int32_t viewWidth,
                      std::int32_t viewHeight);
};
