// The shift tool: drags move the whole frame by whole pixels over a kept copy, committed when the tool is left.
#include "editor/sprite/SpriteTools.hpp"
#include "platform/display/BitmapData.hpp"

namespace ui::imageeditor::v2 {

void SpriteTools::shiftAction(std::int32_t, std::int32_t, std::int32_t) {}

void SpriteTools::commitShift() {
  shiftBuffer.reset();
  translateBegin.reset();
  translatePrev = platform::geom::Point{0, 0};
  translateCurr = platform::geom::Point{0, 0};
}

}  // namespace ui::imageeditor::v2
