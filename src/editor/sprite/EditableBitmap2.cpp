/*
 * Holds the picture being edited together with a transparent buffer of the same size for previews.
 * Strokes, fills and erasing change the picture directly, while showLine, showRect and showEllipse
 * redraw the buffer on each call and mark it dirty; onMouseUp then merges it into the picture.
 * Selecting records a rectangle and arms one copy or cut, which fills the clipboard shared through
 * SpriteTools, and pasting blends that clipboard back. Freehand strokes need startLine before
 * drawLine and endLine after it. Changes of zoom also recentre the picture between the surrounding
 * panels.
 */
#include "editor/sprite/EditableBitmap2.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/RunState.hpp"
#include "base/events/SpriteEditorEvent.hpp"
#include "editor/level/Grid.hpp"
#include "editor/sprite/AnimationPanel.hpp"
#include "editor/sprite/RightPanel.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/geom/Matrix.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace ui::imageeditor::v2 {

using platform::display::BitmapData;
using platform::geom::Point;
using platform::geom::Rectangle;

std::uint32_t EditableBitmap2::RESIZE_COLOR_RECT = 0xFFFFFF;
std::uint32_t EditableBitmap2::RESIZE_COLOR_GRID = 0x999999;
double EditableBitmap2::RESIZE_SIZE_RECT = 2;

namespace {

// These repeat the initial values above, so a changed default has to be changed in both places.
const platform::system::ResetRegistration resetOfEditableBitmap2{"ui::imageeditor::v2::EditableBitmap2", [] {
  EditableBitmap2::RESIZE_COLOR_RECT = 0xFFFFFF;
  EditableBitmap2::RESIZE_COLOR_GRID = 0x999999;
  EditableBitmap2::RESIZE_SIZE_RECT = 2;
}};

// The largest side a canvas is resized to: far past the editor's own limits, short of pictures whose two
// surfaces would take gigabytes.
constexpr std::int32_t kCanvasMaxSide = 4096;
// More tile lines than this are not drawn (a tile size of one pixel over a huge box would make millions).
constexpr std::int64_t kCanvasMaxResizeLines = 4096;

std::shared_ptr<BitmapData> canvasBlank(std::int32_t width, std::int32_t height) {
  return std::make_shared<BitmapData>(width, height, true, 0);
}

// A cell size below 1 would ask for a bitmap without pixels, so 1 is the least.
std::int32_t canvasCellSize() { return std::max<std::int32_t>(1, ::Grid::get_size()); }

std::string canvasNum(double v) { return std::to_string(static_cast<long long>(v)); }

// Brush sizes below 1 draw one pixel; sizes past the largest brush are cut to it.
std::int32_t canvasBrush(std::int32_t size, const char* operation) {
  // Sizes from 1 to kMaxBrush pass unchanged and silently; 0 or -3 becomes 1, with a trace naming
  // the calling operation.
  if (size >= 1 && size <= pixelops::kMaxBrush) return size;
  TRACE(std::string(operation) + ": brush size " + std::to_string(size) + " out of range, using " +
        std::to_string(size < 1 ? 1 : pixelops::kMaxBrush));
  return size < 1 ? 1 : pixelops::kMaxBrush;
}

}  // namespace

EditableBitmap2::EditableBitmap2() {
  const std::int32_t cell = canvasCellSize();
  // A blank picture of one cell, so get_bitmapData has something to return before create or a
  // caller supplies the real one. The buffer gets the same size, a match that create and resize
  // both keep.
  set_bitmapData(canvasBlank(cell, cell));
  bufferData = canvasBlank(cell, cell);
  emptyPixel = canvasBlank(1, 1);
  onionSkin = std::make_shared<platform::display::Bitmap>(emptyPixel);
  onionSkin->set_alpha(ONION_SKIN_ALPHA);
  selection = std::make_shared<platform::display::Shape>();
  selection->set_alpha(0.7);
}

std::shared_ptr<EditableBitmap2> EditableBitmap2::create(
    const std::shared_ptr<platform::display::DisplayObjectContainer>& holder,
    const std::shared_ptr<platform::display::BitmapData>& bitmapData) {
  auto self = std::make_shared<EditableBitmap2>();
  if (bitmapData) {
    self->set_bitmapData(bitmapData);
    // The buffer must match the new picture, because previews are drawn at picture coordinates and
    // merged at (0, 0).
    self->bufferData = canvasBlank(bitmapData->get_width(), bitmapData->get_height());
  }
  self->holder = holder;
  self->set_zoom(8);
  self->zoomToFit();
  return self;
}

// Pixels.

void EditableBitmap2::resize(std::int32_t width, std::int32_t height) {
  const auto& image = get_bitmapData();
  if (width == image->get_width() && height == image->get_height()) return;
  // Refused sizes leave both the picture and the buffer untouched.
  if (width < 1 || height < 1 || width > kCanvasMaxSide || height > kCanvasMaxSide) {
    TRACE("resize refused: " + std::to_string(width) + " x " + std::to_string(height));
    return;
  }
  auto resized = canvasBlank(width, height);
  // The old picture stays at the top left: added space on the right and bottom is transparent, and
  // shrinking cuts those sides off. The buffer is replaced by a blank one, so a preview in it is
  // lost.
  resized->copyPixels(image, image->get_rect(), Point(0, 0));
  set_bitmapData(resized);
  bufferData = canvasBlank(width, height);
}

void EditableBitmap2::paint(std::int32_t x, std::int32_t y, std::uint32_t color, std::int32_t size,
                            const std::shared_ptr<platform::display::BitmapData>& target) {
  if (!target) {
    TRACE("paint: no picture to paint on");
    return;
  }
  // The target is the caller's choice. rectCache is scratch space shared with the other
  // operations, pasteSelection among them, so its content means nothing between calls.
  pixelops::paint(*target, x, y, color, size, snap, rectCache);
}

void EditableBitmap2::paintBrush(std::int32_t x, std::int32_t y,
                                 const std::shared_ptr<platform::display::DisplayObject>& brush, std::int32_t size) {
  if (!brush) {
    TRACE("paintBrush: no brush");
    return;
  }
  // Whole-number halving: at x = 10 a brush of 5 starts at 8 and covers 8 to 12, while a brush of
  // 4 also starts at 8 and covers 8 to 11, one pixel more to the left than to the right.
  const std::int32_t half = size / 2;
  platform::geom::Matrix place;
  place.translate(double(x) - half, double(y) - half);
  get_bitmapData()->draw(brush, place);
}

void EditableBitmap2::fill(std::int32_t x, std::int32_t y, std::uint32_t color) {
  get_bitmapData()->floodFill(x, y, color);
}

std::uint32_t EditableBitmap2::colorAt(std::int32_t x, std::int32_t y) const {
  return get_bitmapData()->getPixel32(x, y);
}

void EditableBitmap2::erase(std::int32_t x, std::int32_t y, std::int32_t size) {
  pixelops::erase(*get_bitmapData(), x, y, size);
}

void EditableBitmap2::eraseAll() {
  const auto& image = get_bitmapData();
  // Clears the picture alone; a preview in the buffer stays.
  image->fillRect(image->get_rect(), CLEAR);
}

void EditableBitmap2::eraseBuffer() {
  // Only what the buffer shows is cleared (a transparent picture keeps clear pixels as 0): clearing the
  // whole of it would send all of it to the GPU again after a stroke of one pixel.
  const Rectangle held = bufferData->getColorBoundsRect(0xFFFFFFFF, CLEAR, false);
  // The false argument asks for the bounds of pixels that differ from CLEAR, so an empty rectangle
  // means the buffer is clear already.
  if (!held.isEmpty()) bufferData->fillRect(held, CLEAR);
}

void EditableBitmap2::mergeBuffers(std::int32_t x, std::int32_t y) {
  pixelops::merge(*get_bitmapData(), bufferData, x, y);
}

std::string EditableBitmap2::toKey(std::int32_t x, std::int32_t y) { return pixelops::StrokeMap::toKey(x, y); }

// Zoom and placement.

void EditableBitmap2::zoomToFit(std::int32_t scale) {
  // Zero asks for a scale taken from the picture, one step for each 32 pixels of its longer side
  // relative to that unit: 64 x 48 gives 2.
  if (scale == 0) {
    const auto& image = get_bitmapData();
    scale = std::int32_t(std::max(image->get_width() / 32.0, image->get_height() / 32.0));
  }
  scale = std::max(scale, 1);
  // The division is whole: scale 2 gives 8, 3 gives 5, and anything above 16 gives 0, which
  // set_zoom raises to MIN_ZOOM. The lower bound of 1 above prevents a division by zero for small
  // pictures.
  set_zoom(16 / scale);
}

void EditableBitmap2::zoomIn() { set_zoom(_zoom + 1); }

void EditableBitmap2::zoomOut() { set_zoom(_zoom - 1); }

double EditableBitmap2::set_zoom(double zoom) {
  // A NaN would pass into the scale and from there into the position, so the old zoom is kept.
  if (std::isnan(zoom)) {
    TRACE("zoom ignored: not a number");
    return _zoom;
  }
  zoom = std::max(std::min(zoom, MAX_ZOOM), MIN_ZOOM);
  // From 1 upwards only whole zooms are used, so 2.7 becomes 2; fractions remain possible below 1.
  if (zoom >= 1) zoom = std::trunc(zoom);
  set_scaleY(zoom);
  set_scaleX(zoom);
  _zoom = zoom;
  // Must follow the scale changes, because recenter computes the shown size from them.
  recenter();
  return zoom;
}

void EditableBitmap2::recenter() {
  const auto& image = get_bitmapData();
  const double shownWidth = image->get_width() * get_scaleX();
  const double shownHeight = image->get_height() * get_scaleY();
  const double room = double(RunState::WIDTH) - SpriteTools::WIDTH - RightPanel::WIDTH;
  // A picture wider than the room gives a negative share here, so it sticks out equally on both
  // sides instead of being pinned to one edge.
  set_x((room - shownWidth) / 2);
  set_y((RunState::HEIGHT - (AnimationPanel::offset + shownHeight)) / 2 - 10);
}

// Strokes and shape previews.

void EditableBitmap2::startLine() { path.emplace(); }

void EditableBitmap2::endLine() { path.reset(); }

void EditableBitmap2::drawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                               std::uint32_t color, std::int32_t size) {
  // A segment outside startLine and endLine has no path to be recorded in and is dropped.
  if (!path) {
    TRACE("drawLine: no stroke started");
    return;
  }
  const auto& image = get_bitmapData();
  // Tested before any drawing, so a far-off segment costs nothing and leaves both the picture and
  // the path as they were.
  if (!pixelops::withinReach(x0, y0, x1, y1, image->get_width(), image->get_height())) {
    TRACE("drawLine: segment out of reach, ignored");
    return;
  }
  size = canvasBrush(size, "drawLine");
  // When strokeSegment reports false there is nothing for the corner pass to follow up. Otherwise
  // that pass works on the same picture and path, and only with pixelPerfect set.
  if (!pixelops::strokeSegment(*image, *path, x0, y0, x1, y1, color, size, snap, rectCache)) return;
  if (pixelPerfect) pixelops::cornerPass(*image, *path, snap, rectCache);
}

void EditableBitmap2::showLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                               std::uint32_t color, std::int32_t size) {
  // A drag without extent returns before the buffer is erased, so an earlier preview stays visible
  // and dirty.
  if (x0 == x1 && y0 == y1) return;
  if (!pixelops::withinReach(x0, y0, x1, y1, bufferData->get_width(), bufferData->get_height())) {
    TRACE("showLine: line out of reach, ignored");
    return;
  }
  // Each call replaces the previous preview; without this every step of a drag would leave its
  // line behind. The picture changes only when onMouseUp merges the buffer.
  eraseBuffer();
  pixelops::line(*bufferData, x0, y0, x1, y1, color, canvasBrush(size, "showLine"), snap, rectCache);
  bufferDirty = true;
}

void EditableBitmap2::showRect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                               std::uint32_t color, std::int32_t size, bool fill) {
  if (x0 == x1 && y0 == y1) return;
  eraseBuffer();
  // The buffer is erased first here too, so while dragging just the latest rectangle is seen and
  // merged.
  pixelops::rectangle(*bufferData, x0, y0, x1, y1, color, canvasBrush(size, "showRect"), fill, snap, rectCache);
  bufferDirty = true;
}

void EditableBitmap2::showEllipse(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                  std::uint32_t color, std::int32_t size, bool fill) {
  if (x0 == x1 && y0 == y1) return;
  bufferDirty = true;
  eraseBuffer();
  const bool filledThin =
      pixelops::ellipse(*bufferData, x0, y0, x1, y1, color, canvasBrush(size, "showEllipse"), fill, snap, rectCache);
  // The start point worked out here serves the trace alone; the drawing was finished by
  // pixelops::ellipse.
  if (filledThin) {
    std::int32_t fx = 0, fy = 0;
    pixelops::fillStart(x0, y0, x1, y1, bufferData->get_width(), bufferData->get_height(), fx, fy);
    TRACE("fill circle from " + std::to_string(fx) + " to " + std::to_string(fy));
  }
}

// Selection and clipboard.

void EditableBitmap2::selectRect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  if (x0 == x1 && y0 == y1) return;
  TRACE("*** selectRect from:" + std::to_string(x0) + "," + std::to_string(y0) + " to:" + std::to_string(x1) + "," +
        std::to_string(y1));
  eraseBuffer();
  // The corners may come in any order and negative ones are cut to 0. A drag from (10, 12) to (-4,
  // 3) gives left 0 and top 3, then right 10 and bottom 12, so the area is 10 x 9. Right and
  // bottom are not limited to the picture.
  const std::int32_t left = std::max(std::min(x0, x1), 0), top = std::max(std::min(y0, y1), 0);
  // A drag wholly left of or above the picture would otherwise give a negative width.
  const std::int32_t right = std::max(std::max(x0, x1), left), bottom = std::max(std::max(y0, y1), top);
  selectedRect = Rectangle(left, top, double(right) - left, double(bottom) - top);
  auto& g = selection->get_graphics();
  g.clear();
  g.lineStyle(0.5, SELECT_COLOR_RECT, 1);
  g.drawRect(selectedRect->x, selectedRect->y, selectedRect->width, selectedRect->height);
  // Arms one copy or cut: copyOut clears the flag, so repeating the command needs a new selection.
  copyReady = true;
}

void EditableBitmap2::clearSelection() {
  selection->get_graphics().clear();
  eraseBuffer();
  hasSelection = false;
  // Emptied before DESELECT goes out, so listeners already find no selection. pastePoint is kept,
  // and a later paste starts from there.
  selectedRect.reset();
  dispatchEvent(std::make_shared<events::SpriteEditorEvent>(events::SpriteEditorEvent::DESELECT));
  copyReady = false;
}

bool EditableBitmap2::copyOut() {
  // Needs a selection; both callers check for one. False means nothing was copied, and
  // cutSelection relies on that.
  const Rectangle area = *selectedRect;
  const double width = std::trunc(area.width), height = std::trunc(area.height);
  if (width < 1 || height < 1) {
    TRACE("cannot copy - empty selection");
    return false;
  }
  if (width > kCanvasMaxSide || height > kCanvasMaxSide) {
    TRACE("cannot copy - selection too large");
    return false;
  }
  TRACE("copy selection to x:" + canvasNum(area.x) + " y:" + canvasNum(area.y));
  const auto& image = get_bitmapData();
  // Puts the copied pixels into the buffer at their own place. bufferDirty is not set here, so
  // this copy by itself causes no merge.
  bufferData->copyPixels(image, area, Point(std::max(0.0, area.x), std::max(0.0, area.y)));
  // A reference to the shared pointer, so a new bitmap assigned below becomes the clipboard for
  // everyone who uses SpriteTools.
  auto& clip = SpriteTools::clipBoard;
  if (!clip || clip->get_width() != width || clip->get_height() != height) {
    if (clip) clip->dispose();
    clip = canvasBlank(std::int32_t(width), std::int32_t(height));
  } else {
    // A reused clipboard starts clear: where the selection passes the picture's edge it would otherwise
    // keep the previous copy's pixels and paste them back.
    clip->fillRect(clip->get_rect(), CLEAR);
  }
  clip->copyPixels(image, area, Point(0, 0));
  dispatchEvent(std::make_shared<events::SpriteEditorEvent>(events::SpriteEditorEvent::CLIPBOARD));
  // Without a selection, the next paste starts from the corner the pixels came from.
  pastePoint = Point(area.x, area.y);
  copyReady = false;
  return true;
}

void EditableBitmap2::copySelection() {
  if (!selectedRect) {
    TRACE("cannot copy - no selection");
    return;
  }
  if (!copyReady) return;
  copyOut();
}

void EditableBitmap2::cutSelection() {
  if (!selectedRect) {
    TRACE("cannot cut - no selection");
    return;
  }
  // After one copy or cut this stays false until selectRect runs again, so a repeated cut neither
  // clears the area twice nor overwrites the clipboard with empty pixels.
  if (!copyReady) return;
  TRACE("cut selection");
  // Nothing is cleared that the clipboard did not take.
  if (!copyOut()) return;
  get_bitmapData()->fillRect(*selectedRect, CLEAR);
  copyReady = false;
}

void EditableBitmap2::pasteSelection(std::int32_t dx, std::int32_t dy) {
  // With a selection each paste is measured from its corner: at (5, 5) an offset of (2, 2) lands
  // on (7, 7) every time. Without one the offsets add up, giving (7, 7), then (9, 9). The point
  // moves even if there is no clipboard.
  if (selectedRect) pastePoint = Point(selectedRect->x, selectedRect->y);
  pastePoint = Point(pastePoint.x + dx, pastePoint.y + dy);
  const auto& clip = SpriteTools::clipBoard;
  if (!clip) {
    TRACE("Warn: cannot paste with no clipboard.");
    return;
  }
  rectCache = Rectangle(0, 0, clip->get_width(), clip->get_height());
  // The final true blends by alpha, so clear clipboard pixels leave the picture visible instead of
  // punching holes in it.
  get_bitmapData()->copyPixels(clip, rectCache, pastePoint, nullptr, Point(), true);
}

void EditableBitmap2::indicateResize(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  if (x0 == x1 && y0 == y1) return;
  eraseBuffer();
  const double left = std::min(x0, x1), right = std::max(x0, x1);
  const double top = std::min(y0, y1), bottom = std::max(y0, y1);
  // Unlike selectRect, negative corners are kept, so the box can extend past the left and top of
  // the picture.
  resizeRect = Rectangle(left, top, right - left, bottom - top);
  // The shape is shared with selectRect, so this drawing replaces a selection outline on screen
  // while selectedRect itself remains.
  auto& g = selection->get_graphics();
  g.clear();
  g.lineStyle(1, RESIZE_COLOR_GRID);
  // A cell size below 1 would never step past the box.
  const std::int32_t cell = ::Grid::get_size();
  if (cell < 1) {
    TRACE("indicateResize: cell size " + std::to_string(cell) + ", no tile lines");
  } else if ((right - left) / cell > kCanvasMaxResizeLines || (bottom - top) / cell > kCanvasMaxResizeLines) {
    TRACE("indicateResize: too many tiles to show, outline only");
  } else {
    // Lines lie strictly inside the box: with cells of 16 and a box from 0 to 40 they fall at 16
    // and 32. The edges are left to the outline, which is drawn last and so lies over the grid.
    for (double gx = left + cell; gx < right; gx += cell) {
      g.moveTo(gx, top);
      g.lineTo(gx, bottom);
    }
    for (double gy = top + cell; gy < bottom; gy += cell) {
      g.moveTo(left, gy);
      g.lineTo(right, gy);
    }
  }
  g.lineStyle(RESIZE_SIZE_RECT, RESIZE_COLOR_RECT);
  g.drawRect(resizeRect->x, resizeRect->y, resizeRect->width, resizeRect->height);
}

void EditableBitmap2::onMouseUp() {
  // SELECT is sent at each release while a selection stands, not just at the one that ends its
  // drag.
  if (selectedRect) {
    hasSelection = true;
    dispatchEvent(std::make_shared<events::SpriteEditorEvent>(events::SpriteEditorEvent::SELECT));
  }
  if (bufferDirty) {
    // Merging comes first, since erasing would discard the preview. The buffer is then emptied so
    // that the shape is not shown over the picture or merged again at the next release.
    mergeBuffers(0, 0);
    eraseBuffer();
  }
  bufferDirty = false;
}

}  // namespace ui::imageeditor::v2
