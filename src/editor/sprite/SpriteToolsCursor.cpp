#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "editor/sprite/TextPanel.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/CheckBox.hpp"

namespace ui::imageeditor::v2 {

namespace {
// The cursor's colour and opacity by tool; the eraser shows translucent white whatever the colour.
struct CursorLook {
  const char* tool;
  bool ownColor;
  std::uint32_t color;
  double alpha;
};
constexpr std::array<CursorLook, 3> kCursorLooks{{
    {SpriteTools::PENCIL, true, 0, 1},
    {SpriteTools::BUCKET, true, 0, 1},
    {SpriteTools::ERASER, false, 0xFFFFFFFF, 0.6},
}};
// Far past the slider's 8: a bound on what a stray size could allocate.
constexpr std::int32_t kCursorMaxSize = 64;

std::shared_ptr<platform::display::BitmapData> cursorSquare(std::int32_t size, std::uint32_t color) {
  return std::make_shared<platform::display::BitmapData>(size, size, true, color);
}
}  // namespace

void SpriteTools::resetSelection(platform::events::Event*) {
  if (textPanel) closeTextPanel();
  hideSettings();
  if (editableBitmap) editableBitmap->clearSelection();
  commitShift();
  if (cursor) cursor->set_visible(false);
  for (const auto& row : toolTable()) {
    if (!row.tool || !row.button) continue;
    if (const auto& button = this->*row.button) button->set_selected(tool == row.tool);
  }
  if (snap) snap->set_enabled(true);
  toggleResizeUI();
  if (auto edit = editor.lock(); edit && edit->displayBuffer) {
    edit->displayBuffer->set_alpha(1);
    if (edit->dragger) {
      edit->dragger->set_x(0);
      edit->dragger->set_y(0);
    }
  }
}

void SpriteTools::rebuildCursor(platform::events::Event*) {
  const auto size = std::clamp(std::max<std::int32_t>(1, gSetting), 1, kCursorMaxSize);
  // The brush stamps its own square, kept in step whatever tool is current (a filled circle of half the
  // size over it, in the same colour, adds nothing inside the square).
  if (!brushStamp) brushStamp = std::make_shared<platform::display::Bitmap>();
  brushStamp->set_bitmapData(cursorSquare(size, currentColor));

  if (!cursor) return;
  if (!isCursorVisible()) {
    cursor->set_visible(false);
    return;
  }
  const auto* look = &kCursorLooks[0];
  for (const auto& candidate : kCursorLooks)
    if (tool == candidate.tool) look = &candidate;
  cursor->set_bitmapData(cursorSquare(size, look->ownColor ? currentColor : look->color));
  cursor->set_alpha(look->alpha);
  const double zoom = editableBitmap ? editableBitmap->get_zoom() : 1;
  cursor->set_scaleX(zoom);
  cursor->set_scaleY(zoom);
}

void SpriteTools::zoomUpdate() {
  rebuildCursor();
  if (textPanel && editableBitmap)
    textPanel->zoomUpdate(editableBitmap->get_zoom(), static_cast<std::int32_t>(std::trunc(editableBitmap->get_x())),
                          static_cast<std::int32_t>(std::trunc(editableBitmap->get_y())));
}

}  // namespace ui::imageeditor::v2
