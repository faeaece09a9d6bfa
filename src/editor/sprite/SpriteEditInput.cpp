// The sprite editor window's pointer side: presses, moves and releases over the drawing area handed to the
// current tool once per pixel entered, the tool cursor on the pixel grid, the host page's cursor, zoom, the
// overlays and the drawing history.
#include <cmath>

#include "assets/Animation.hpp"
#include "assets/Image.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "model/DrawHistory.hpp"
#include "platform/app/PageBridge.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"

namespace ui::imageeditor::v2 {

using platform::app::PageBridge;
using platform::events::Event;
using platform::events::MouseEvent;

namespace {

// Larger than this on screen, the canvas takes no further zoom-in step.
constexpr double kSpriteEditMaxShown = 2048;

// Cuts toward zero rather than rounding down: 3.9 gives 3, and -0.5 gives 0, not -1.
std::int32_t inputPixel(double v) { return static_cast<std::int32_t>(std::trunc(v)); }

}  // namespace

// Overwrites the event's local position with whole picture pixels, going from the target to global
// coordinates and then into the canvas, which undoes its offset and scale. Call it once per event:
// a second call would read the pixels as positions in the target. Without a target or a canvas the
// event keeps its old position.
void SpriteEdit::mouseEventToPixels(MouseEvent& event) {
  const auto target = std::dynamic_pointer_cast<platform::display::DisplayObject>(event.get_target());
  if (!target || !editableBitmap) return;
  pointCache = target->localToGlobal(platform::geom::Point(event.get_localX(), event.get_localY()));
  pointCache = editableBitmap->globalToLocal(pointCache);
  event.set_localX(std::trunc(pointCache.x));
  event.set_localY(std::trunc(pointCache.y));
}

// Compares the target itself, so a press whose target is a child of one of these two does not
// count.
bool SpriteEdit::isMouseOverBitmap(const MouseEvent& event) const {
  const auto& target = event.get_target();
  return target && ((container && target.get() == container.get()) || (dragger && target.get() == dragger.get()));
}

// Expects an event already turned into pixels. The dragger's offset is in zoomed units and is
// divided back: at zoom 8 an offset of 40 is 5 pixels, so a pointer at pixel 12 is tested against
// the rectangle at 7.
bool SpriteEdit::isMouseOverSelection(const MouseEvent& event) const {
  if (!editableBitmap || !editableBitmap->selectedRect || !dragger) return false;
  const double zoom = editableBitmap->get_zoom();
  return editableBitmap->selectedRect->contains(event.get_localX() - dragger->get_x() / zoom,
                                                event.get_localY() - dragger->get_y() / zoom);
}

void SpriteEdit::mouseDown(MouseEvent& event) {
  if (!spriteTools || !editableBitmap || !container) return;
  // The hand moves the whole container, so it is dealt with before the event is changed into
  // pixels.
  if (spriteTools->isHand()) {
    container->startDrag();
    return;
  }
  mouseEventToPixels(event);
  const double px = event.get_localX(), py = event.get_localY();
  const double zoom = editableBitmap->get_zoom();
  if (editableBitmap->hasSelection) {
    if (isMouseOverSelection(event)) {
      // Remembers where the selection was grabbed, so it does not jump to the pointer. At zoom 8
      // with the dragger at 16, a press on pixel 10 stores 10 - 2 = 8; a move to pixel 13 then
      // puts the dragger at (13 - 8) * 8 = 40, three pixels further.
      draggingSelection = math::Vector2D(px - dragger->get_x() / zoom, py - dragger->get_y() / zoom);
      return;
    }
    // A press outside the selection drops it, puts the dragger back at the origin and goes on to
    // the tool in the same press.
    editableBitmap->clearSelection();
    dragger->set_x(0);
    dragger->set_y(0);
  } else if (spriteTools->isText()) {
    draggingText = math::Vector2D(px - dragger->get_x() / zoom, py - dragger->get_y() / zoom);
    return;
  }
  if (spriteTools->isZoom()) {
    // The zoom tool acts on moves only; the press just arms it, with no line and no history entry.
    spriteTools->toolActive = true;
    return;
  }
  if (!isMouseOverBitmap(event)) return;
  updateCursorPos(event);
  spriteTools->toolActive = true;
  // The flag starts true, so the untouched picture is stored before the first stroke changes it
  // and undo has a state to return to.
  if (unhandledFrameChange) {
    updateDrawHistory();
    unhandledFrameChange = false;
  }
  if (spriteTools->action) {
    // Opens the stroke before the tool's first pixel; mouseUp closes it with endLine.
    editableBitmap->startLine();
    spriteTools->action(inputPixel(px), inputPixel(py), SpriteTools::gSetting);
  }
  // The press entered this pixel: a move inside it acts no more (a fill would run twice).
  lastMousePos.x = px;
  lastMousePos.y = py;
}

void SpriteEdit::mouseMove(MouseEvent& event) {
  if (!spriteTools || !editableBitmap || !container) return;
  if (spriteTools->isHand()) return;
  if (spriteTools->isZoom() && spriteTools->toolActive) {
    const auto target = std::dynamic_pointer_cast<platform::display::DisplayObject>(event.get_target());
    if (!target) return;
    // The zoom tool gets global positions because picture pixels shift under the pointer as the
    // canvas changes scale, which would disturb its own measure of the drag.
    pointCache = target->localToGlobal(platform::geom::Point(event.get_localX(), event.get_localY()));
    if (spriteTools->action) spriteTools->action(inputPixel(pointCache.x), inputPixel(pointCache.y), 0);
    return;
  }
  mouseEventToPixels(event);
  const double px = event.get_localX(), py = event.get_localY();
  const double zoom = editableBitmap->get_zoom();
  // While there is a selection, moves drag it or change the cursor and never reach the tool.
  if (editableBitmap->hasSelection) {
    if (draggingSelection) {
      dragger->set_x((px - draggingSelection->x) * zoom);
      dragger->set_y((py - draggingSelection->y) * zoom);
    } else {
      forceCursor(isMouseOverSelection(event) ? "shift" : "select");
    }
    return;
  }
  if (draggingText) {
    dragger->set_x((px - draggingText->x) * zoom);
    dragger->set_y((py - draggingText->y) * zoom);
  }
  // The position is in whole pixels, so at zoom 8 the pointer can travel about eight screen units
  // with a single call to the tool.
  if (px == lastMousePos.x && py == lastMousePos.y) return;
  if (spriteTools->cursor) {
    spriteTools->cursor->set_visible(isMouseOverBitmap(event) && spriteTools->isCursorVisible());
    updateCursorPos(event);
  }
  if (spriteTools->toolActive && spriteTools->action)
    spriteTools->action(inputPixel(px), inputPixel(py), SpriteTools::gSetting);
  lastMousePos.x = px;
  lastMousePos.y = py;
}

void SpriteEdit::mouseUp(MouseEvent&) {
  if (!spriteTools || !editableBitmap || !container) return;
  draggingSelection.reset();
  draggingText.reset();
  if (editableBitmap->hasSelection) {
    spriteTools->lastMousePos.reset();
    return;
  }
  if (spriteTools->isHand()) {
    container->stopDrag();
    return;
  }
  editableBitmap->endLine();
  editableBitmap->onMouseUp();
  spriteTools->translateBegin.reset();
  // The offset reached by this drag is kept as the previous one, while the starting point is
  // cleared for the next press.
  spriteTools->translatePrev = spriteTools->translateCurr;
  spriteTools->toolActive = false;
  spriteTools->lastMousePos.reset();
  spriteTools->resetThumb();
  // A stroke that asked for history gets one entry, taken here after the line has ended, not one
  // for each pixel.
  if (pendingHistory) {
    updateDrawHistory();
    pendingHistory = false;
  }
}

void SpriteEdit::mouseOver(MouseEvent& event) {
  if (spriteTools && spriteTools->cursor && isMouseOverBitmap(event))
    spriteTools->cursor->set_visible(spriteTools->isCursorVisible());
}

// Leaving the drawing area disarms the tool, so coming back with the button still held draws
// nothing until the next press. A pending history entry is left for mouseUp.
void SpriteEdit::mouseOut(MouseEvent&) {
  if (!spriteTools) return;
  if (spriteTools->cursor) spriteTools->cursor->set_visible(false);
  spriteTools->toolActive = false;
  spriteTools->lastMousePos.reset();
}

void SpriteEdit::onMouseWheel(MouseEvent& event) {
  if (spriteBrowser) return;  // the browser scrolls
  if (event.get_delta() < 0)
    zoomIn();
  else
    zoomOut();
}

// The cursor jumps in whole brush squares from the picture's corner when snapping; otherwise it sits over
// the square the canvas paints for that size (centred for even sizes, from the corner pixel for odd ones).
void SpriteEdit::updateCursorPos(const MouseEvent& event) {
  if (!spriteTools || !spriteTools->cursor || !editableBitmap) return;
  const auto& cursor = spriteTools->cursor;
  const double zoom = editableBitmap->get_zoom();
  const double px = event.get_localX(), py = event.get_localY();
  const double bx = editableBitmap->get_x(), by = editableBitmap->get_y();
  const std::int32_t size = SpriteTools::gSetting;
  if (spriteTools->isSnapSelected()) {
    // The step is the brush's side on screen. With size 3 at zoom 8 it is 24; pixel 7 lies at 56,
    // and the whole-number division 56 / 24 = 2 puts the cursor at 48. A step of 0 would divide by
    // zero, hence the check.
    const std::int32_t step = inputPixel(size * zoom);
    if (step <= 0) return;
    const std::int32_t qx = inputPixel(px * zoom), qy = inputPixel(py * zoom);
    cursor->set_x(double(qx / step * step) + bx);
    cursor->set_y(double(qy / step * step) + by);
    return;
  }
  std::int32_t width = inputPixel(cursor->get_width());
  // For an odd size the half width covers the pixels before the middle one. Size 3 at zoom 8 gives
  // 16, half 8, so over pixel 7 the cursor starts at 56 - 8 = 48, the left edge of pixel 6. Size 1
  // gives 0 and sits on the pixel itself.
  if (size % 2 != 0) width = inputPixel(zoom * (size - 1));
  const std::int32_t half = width / 2;
  cursor->set_x(zoom * px + bx - half);
  cursor->set_y(zoom * py + by - half);
}

void SpriteEdit::setCursor(Event*) {
  if (!PageBridge::available() || !spriteTools) return;
  PageBridge::call("setCursor", spriteTools->tool);
}

void SpriteEdit::forceCursor(const std::string& name, Event*) {
  // Called on each move over a selection; the remembered name means the page is asked only when
  // the cursor changes.
  if (name == prevCursor) return;
  prevCursor = name;
  if (PageBridge::available()) PageBridge::call("setCursor", name);
}

void SpriteEdit::revertCursor(Event*) {
  if (PageBridge::available()) PageBridge::apply("setCursor", {});
}

void SpriteEdit::zoomIn(Event*) {
  if (!editableBitmap) return;
  const auto& picture = editableBitmap->get_bitmapData();
  const double zoom = editableBitmap->get_zoom();
  // Tests the size shown before the step, and one side is enough to stop it: a 64-pixel side at
  // zoom 32 shows 2048 and is refused, while at zoom 31 it shows 1984 and may still grow past the
  // limit.
  if (picture->get_width() * zoom >= kSpriteEditMaxShown || picture->get_height() * zoom >= kSpriteEditMaxShown)
    return;
  editableBitmap->zoomIn();
  afterZoom();
}

// No lower guard: the canvas stops at its least zoom.
void SpriteEdit::zoomOut(Event*) {
  if (!editableBitmap) return;
  editableBitmap->zoomOut();
  afterZoom();
}

void SpriteEdit::afterZoom() {
  if (spriteTools) spriteTools->zoomUpdate();
  redrawAround();
}

void SpriteEdit::redrawAround() {
  resizeGrid();
  updateFrame();
  updateDisplayBuffer();
  drawPaper();
}

void SpriteEdit::updateDisplayBuffer() {
  if (!editableBitmap) return;
  // The canvas makes a new edit buffer when its picture changes size.
  if (displayBuffer && displayBuffer->get_bitmapData() != editableBitmap->bufferData)
    displayBuffer->set_bitmapData(editableBitmap->bufferData);
  const double x = editableBitmap->get_x(), y = editableBitmap->get_y();
  const double sx = editableBitmap->get_scaleX(), sy = editableBitmap->get_scaleY();
  // The overlays are display objects of their own and do not follow the canvas, so its position
  // and scale are copied to each; otherwise they would lie beside the pixels they belong to. A
  // missing overlay stays null through the cast and is skipped.
  for (const std::shared_ptr<platform::display::DisplayObject>& overlay :
       {std::static_pointer_cast<platform::display::DisplayObject>(displayBuffer),
        std::static_pointer_cast<platform::display::DisplayObject>(editableBitmap->onionSkin),
        std::static_pointer_cast<platform::display::DisplayObject>(editableBitmap->selection)}) {
    if (!overlay) continue;
    overlay->set_x(x);
    overlay->set_y(y);
    overlay->set_scaleX(sx);
    overlay->set_scaleY(sy);
  }
}

void SpriteEdit::updateOnionSkin(const std::shared_ptr<platform::display::BitmapData>& data) {
  if (!editableBitmap || !editableBitmap->onionSkin) return;
  // Null data clears the overlay by showing the canvas's empty pixel in place of a picture.
  editableBitmap->onionSkin->set_bitmapData(data ? data : editableBitmap->emptyPixel);
}

void SpriteEdit::updateDrawHistory() {
  if (!history || !editableBitmap || !editableBitmap->get_bitmapData()) return;
  TRACE("+++ ADD DRAW SNAPSHOT +++");
  model::DrawHistoryEntry entry;
  entry.command = model::DrawStateCommand::drawData;
  entry.anim = image ? image->currentAnimation : nullptr;
  // A frame of -1 marks an entry made with no current animation.
  entry.frame = entry.anim ? entry.anim->get_currentFrame() : -1;
  // The entry needs its own copy: the canvas goes on drawing into its picture, and a shared one
  // would change along with it.
  entry.data = editableBitmap->get_bitmapData()->clone();
  history->addUpdate(std::move(entry));
}

void SpriteEdit::undo(Event*) {
  if (history) history->undo();
}

void SpriteEdit::redo(Event*) {
  if (history) history->redo();
}

}  // namespace ui::imageeditor::v2
