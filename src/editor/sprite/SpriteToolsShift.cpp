// The shift tool: drags move the whole frame by whole pixels over a kept copy of it, so pixels pushed past an
// edge come back when dragged back; the copy is dropped (committed) when the tool is left.
#include <algorithm>
#include <cmath>
#include <memory>

#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/events/Event.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/CheckBox.hpp"
#include "widgets/components/HUISlider.hpp"

namespace ui::imageeditor::v2 {

void SpriteTools::shiftPixels(const platform::display::BitmapData& source, platform::display::BitmapData& target,
                              std::int32_t dx, std::int32_t dy) {
  auto& out = target.mutablePixels();
  std::fill(out.begin(), out.end(), 0u);
  const std::int32_t tw = target.get_width(), th = target.get_height();
  const std::int32_t sw = source.get_width(), sh = source.get_height();
  // The source rows and columns that land inside the target.
  const std::int32_t x0 = std::max(0, -dx), x1 = std::min(sw, tw - dx);
  const std::int32_t y0 = std::max(0, -dy), y1 = std::min(sh, th - dy);
  if (x0 >= x1 || y0 >= y1) return;
  const auto& in = source.pixels();
  for (std::int32_t y = y0; y < y1; ++y) {
    const auto from = in.begin() + static_cast<std::ptrdiff_t>(y) * sw;
    std::copy(from + x0, from + x1, out.begin() + static_cast<std::ptrdiff_t>(y + dy) * tw + (x0 + dx));
  }
}

double SpriteTools::snapOffset(double value, std::int32_t step) {
  if (step < 1) return value;
  return std::floor(value / step + 0.5) * step;
}

void SpriteTools::pickShift(platform::events::Event*) {
  tool = SHIFT;
  resetSelection();
  rebuildCursor();
  if (shiftBtn) shiftBtn->set_selected(true);
  if (gSize) gSize->set_visible(true);
  if (snap) snap->set_visible(true);
  std::weak_ptr<SpriteTools> weak = std::static_pointer_cast<SpriteTools>(shared_from_this());
  action = [weak](std::int32_t x, std::int32_t y, std::int32_t size) {
    if (const auto tools = weak.lock()) tools->shiftAction(x, y, size);
  };
}

void SpriteTools::shiftAction(std::int32_t x, std::int32_t y, std::int32_t) {
  const auto ed = editor.lock();
  const auto image = editableBitmap ? editableBitmap->get_bitmapData() : nullptr;
  if (!ed || !image) return;
  if (!translateBegin) {
    ed->dirty = true;
    translateBegin = platform::geom::Point(x, y);
    // Only the first drag after a commit takes the copy: later drags go on from it.
    if (!shiftBuffer) shiftBuffer = image->clone();
  }
  platform::geom::Point offset(x - translateBegin->x + translatePrev.x, y - translateBegin->y + translatePrev.y);
  if (isSnapSelected()) offset = {snapOffset(offset.x, gSetting), snapOffset(offset.y, gSetting)};
  if (offset != translateCurr) {
    translateCurr = offset;
    shiftPixels(*shiftBuffer, *image, static_cast<std::int32_t>(offset.x), static_cast<std::int32_t>(offset.y));
  }
  ed->pendingHistory = true;
}

void SpriteTools::commitShift() {
  if (shiftBuffer) {
    shiftBuffer->dispose();
    shiftBuffer.reset();
  }
  translateBegin.reset();
  translatePrev = platform::geom::Point{0, 0};
  translateCurr = platform::geom::Point{0, 0};
}

}  // namespace ui::imageeditor::v2
