/*
 * Scales a view to the stage and centres it: fit takes both axis ratios, picks a scale from them
 * by mode and passes it to centred for the corner.
 */
#include "game/WorldFit.hpp"

#include <algorithm>

#include "platform/system/Num.hpp"

namespace num = platform::system::num;

std::int32_t WorldFit::logicalSize(std::int32_t stagePixels, double screenDensity) {
  return screenDensity > 1.0 ? num::toInt(stagePixels / screenDensity) : stagePixels;
}

double WorldFit::centred(std::int32_t stageSize, std::int32_t viewSize, double scale) {
  return num::toInt((stageSize - viewSize * scale) / 2);
}

WorldFit WorldFit::fit(ScaleMode mode, std::int32_t stageWidth, std::int32_t stageHeight, std::int32_t viewWidth,
                       std::int32_t viewHeight) {
  WorldFit f;
  f.xRatio = static_cast<double>(stageWidth) / viewWidth;
  f.yRatio = static_cast<double>(stageHeight) / viewHeight;
  // For a 400 x 400 view on an 800 x 600 stage the ratios are 2 and 1.5. Letterbox takes 1.5,
  // giving the corner (100, 0); Zoom takes 2, giving (0, -100).
  switch (mode) {
    case ScaleMode::None:
      break;
    case ScaleMode::Zoom:
      f.scaleX = f.scaleY = std::max(f.xRatio, f.yRatio);
      break;
    case ScaleMode::Letterbox:
    case ScaleMode::ExpandView:
      f.scaleX = f.scaleY = std::min(f.xRatio, f.yRatio);
      break;
    case ScaleMode::Stretch:
      f.scaleX = f.xRatio;
      f.scaleY = f.yRatio;
      break;
  }
  f.x = centred(stageWidth, viewWidth, f.scaleX);
  f.y = centred(stageHeight, viewHeight, f.scaleY);
  return f;
}
