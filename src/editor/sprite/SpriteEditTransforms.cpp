// The sprite editor window's whole-picture operations: quarter turn, mirrors, a new picture from the browser
// or an import, the sprite browser beside the canvas, and the grid and outline over the picture.
#include <algorithm>
#include <cmath>

#include "base/RunState.hpp"
#include "base/Settings.hpp"
#include "base/math/Size.hpp"
#include "editor/level/Grid.hpp"
#include "editor/pickers/SpriteBrowserNew.hpp"
#include "editor/shell/EditorSession.hpp"
#include "editor/shell/Tutorial.hpp"
#include "editor/sprite/AnimationPanel.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "editor/sprite/SpriteEditPixels.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/events/Event.hpp"
#include "platform/geom/Matrix.hpp"
#include "platform/geom/Point.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/Style.hpp"

namespace ui::imageeditor::v2 {

using com::corvix::components::Style;
using platform::display::BitmapData;
using platform::events::Event;

namespace {

// Kept at 1 or more because transformTiles divides by it.
std::int32_t transformCell() { return std::max<std::int32_t>(1, ::Grid::get_size()); }

// Rounds up, so a part of a cell counts as a whole one: 33 pixels in cells of 32 give 2 tiles.
std::int32_t transformTiles(std::int32_t pixels) {
  return static_cast<std::int32_t>(std::ceil(double(pixels) / transformCell()));
}

}  // namespace

// Copies the picture into the edit buffer, from where the turn or mirror reads while it writes
// over the picture itself. It must run after any resize, so that the copy has the final pixels.
void SpriteEdit::prepareForTransform() {
  editableBitmap->clearSelection();
  const auto& picture = editableBitmap->get_bitmapData();
  editableBitmap->bufferData->copyPixels(picture, picture->get_rect(), platform::geom::Point(0, 0));
}

// Resizes the tile, when the picture may change its size; traced either way.
void SpriteEdit::placeTile(std::int32_t cols, std::int32_t rows, const char* what) {
  // The refusal is only traced, not returned, so a caller that depends on the new size has to
  // measure the picture again, as rotate does.
  if (!allowResize) {
    TRACE(std::string("the picture keeps its size: no ") + what);
    return;
  }
  if (!spriteTools) return;
  pointCache = platform::geom::Point(cols, rows);
  spriteTools->resizeTile(pointCache);
}

// Turns the picture a quarter clockwise in place, which works only for a square since width and
// height change places. A picture that is not square is first grown: 64 x 32 with cells of 32 asks
// for 2 x 2 tiles.
void SpriteEdit::rotate(Event*) {
  if (!editableBitmap) return;
  const auto& buffer = editableBitmap->bufferData;
  const std::int32_t w = buffer->get_width(), h = buffer->get_height();
  if (w != h) {
    // Whole tiles, so that the square holds the longer side.
    const std::int32_t tiles = transformTiles(std::max(w, h));
    placeTile(tiles, tiles, "rotate of a picture that is not square");
    // Asked for after placeTile, so the test sees the size the resize left and not the one
    // measured before. It is still not square when resizing is not allowed.
    const auto& picture = editableBitmap->get_bitmapData();
    if (picture->get_width() != picture->get_height()) {
      TRACE("rotate refused: the picture is " + platform::system::num::intToString(picture->get_width()) + " x " +
            platform::system::num::intToString(picture->get_height()) + ", not square");
      return;
    }
  }
  prepareForTransform();
  const auto& picture = editableBitmap->get_bitmapData();
  // The picture is square here, so a false result means that the buffer has another size. Nothing
  // has been written then, and skipping finishTransform keeps the failed turn out of the draw
  // history.
  if (!spriteeditpixels::quarterTurn(*editableBitmap->bufferData, *picture)) {
    TRACE("rotate refused: the edit buffer does not match the picture");
    return;
  }
  finishTransform();
}

// Shared end of a turn and a mirror, run once the picture holds its new pixels: the buffer's
// working copy is wiped, the thumbnail is redrawn from the picture and the result goes to the draw
// history.
void SpriteEdit::finishTransform() {
  editableBitmap->eraseBuffer();
  if (spriteTools) spriteTools->resetThumb();
  updateDrawHistory();
}

// A mirror keeps the size, so unlike rotate it needs no placeTile. The pixel function is called
// with its namespace because the plain name would find this method.
void SpriteEdit::mirror(bool horizontal) {
  if (!editableBitmap) return;
  prepareForTransform();
  if (!spriteeditpixels::mirror(*editableBitmap->bufferData, *editableBitmap->get_bitmapData(), horizontal)) {
    TRACE("flip refused: the edit buffer does not match the picture");
    return;
  }
  finishTransform();
}

// True reverses the columns (left and right change places), false reverses the rows.
void SpriteEdit::flipH(Event*) { mirror(true); }

void SpriteEdit::flipV(Event*) { mirror(false); }

// Replaces the picture's content: the tile grows first if needed, then the old pixels are erased,
// the new ones drawn, and history and thumbnail follow. Without a bitmap or a canvas nothing
// changes.
void SpriteEdit::setNewSprite(const std::shared_ptr<BitmapData>& bitmap, const std::optional<platform::geom::Matrix>& matrix,
                              const std::optional<math::Size>& size) {
  TRACE("-- SET NEW SPRITE --");
  if (!bitmap || !editableBitmap) {
    TRACE("ERROR - no picture to set");
    return;
  }
  const auto& before = editableBitmap->get_bitmapData();
  // A given size decides alone about growing and the bitmap's own size is then not looked at. One
  // side being too large is enough: 40 x 40 over a 32 x 32 picture with cells of 32 asks for 2 x 2
  // tiles.
  if (size) {
    if (size->get_w() > before->get_width() || size->get_h() > before->get_height()) {
      const std::int32_t cols = transformTiles(size->get_w()), rows = transformTiles(size->get_h());
      TRACE("expand sprite to spec size:" + platform::geom::Point(cols, rows).toString());
      placeTile(cols, rows, "growing to the given size");
    }
  } else if (bitmap->get_width() > before->get_width() || bitmap->get_height() > before->get_height()) {
    const std::int32_t cols = transformTiles(bitmap->get_width()), rows = transformTiles(bitmap->get_height());
    TRACE("expand sprite to bmap size:" + platform::geom::Point(cols, rows).toString());
    placeTile(cols, rows, "growing to the new picture");
  }
  // The tile never shrinks here: a smaller picture lands in the top-left corner.
  editableBitmap->eraseAll();
  // Fetched after placeTile, so the drawing goes into the picture as the resize left it.
  const auto& picture = editableBitmap->get_bitmapData();
  const auto copy = bitmap->clone();
  // A matrix places or scales the new picture while it is drawn; without one the pixels are copied
  // one to one.
  if (matrix)
    picture->draw(copy, matrix);
  else
    picture->copyPixels(copy, copy->get_rect(), platform::geom::Point(0, 0));
  updateDrawHistory();
  // A picture from the browser changes no stroke's end: the thumbnail would keep showing the old one.
  if (spriteTools) spriteTools->resetThumb();
}

// Passes on a clone, so the browser's own picture is not shared with the canvas. With neither
// matrix nor size, the picture's own dimensions decide whether the tile grows.
void SpriteEdit::newBitmapSelected(Event*) {
  const auto& picked = spriteBrowser ? spriteBrowser->selectedBitmap : nullptr;
  const auto data = picked ? picked->get_bitmapData() : nullptr;
  if (!data) {
    TRACE("ERROR - the sprite browser picked no picture");
    return;
  }
  setNewSprite(data->clone(), std::nullopt, std::nullopt);
}

// Opens or closes the browser beside the canvas. Asking for the state it is already in does
// nothing, so there is at most one browser and one subscription. The stats are hidden while it is
// open.
void SpriteEdit::toggleSpriteBrowser(bool show) {
  if (show) {
    if (spriteBrowser) return;
    const auto parent = get_parent();
    if (!parent) {
      TRACE("ERROR - the sprite editor is on no display list: no sprite browser");
      return;
    }
    spriteBrowser = SpriteBrowserNew::create(parent, RunState::WIDTH - 340, 20, static_cast<std::int32_t>(get_height()));
    browserSub_ = spriteBrowser->subscribe(SpriteBrowserNew::SELECT, handler(&SpriteEdit::newBitmapSelected));
    Tutorial::get_instance()->selectTutorialSprites();
    if (stats) stats->set_visible(false);
    return;
  }
  if (!spriteBrowser) return;
  // The member is emptied before the teardown, so a nested call to hide would return at the test
  // above. The local pointer keeps the browser alive until cleanup has run.
  const auto browser = std::move(spriteBrowser);
  spriteBrowser = nullptr;
  TRACE("remove sprite browser: [object SpriteBrowserNew]");
  // Cancelled first, so that no selection reaches newBitmapSelected while the browser is being
  // taken down.
  browserSub_.cancel();
  browser->set_visible(false);
  if (const auto parent = browser->get_parent()) parent->removeChild(browser);
  browser->cleanup();
  if (stats) stats->set_visible(true);
}

// Redraws the grid for the current zoom and size setting. The old lines are cleared before the
// tests, so each later return leaves the canvas without a grid.
void SpriteEdit::resizeGrid(Event*) {
  if (!gridDisplay || !editableBitmap) return;
  auto& g = gridDisplay->get_graphics();
  g.clear();
  const double zoom = editableBitmap->get_zoom();
  if (zoom < 1) return;
  if (spriteTools && spriteTools->gSize && spriteTools->gSize->get_value() == 0) return;
  g.lineStyle(1, static_cast<std::uint32_t>(Style::SMED));
  // The distance between lines in screen pixels: size 2 at zoom 8 gives 16.
  const std::int32_t step = static_cast<std::int32_t>(std::trunc(SpriteTools::gSetting * zoom));
  const auto& picture = editableBitmap->get_bitmapData();
  const double bx = editableBitmap->get_x(), by = editableBitmap->get_y();
  const double bw = picture->get_width() * zoom, bh = picture->get_height() * zoom;
  // A step of 0 would never move the loops forward. Lines start one step inside the edge and stop
  // before the far one: with bx = 10, bw = 64 and step 16 they stand at 26, 42 and 58, while 74 is
  // the edge itself.
  if (step > 0) {
    for (double x = std::trunc(bx + step); x < bx + bw; x += step) {
      g.moveTo(x, by);
      g.lineTo(x, by + bh);
    }
    for (double y = std::trunc(by + step); y < by + bh; y += step) {
      g.moveTo(bx, y);
      g.lineTo(bx + bw, y);
    }
  }
  if (spriteTools) spriteTools->rebuildCursor();
  updateStats();
  util::Settings::drawGridSize = SpriteTools::gSetting;
}

void SpriteEdit::updateFrame() {
  if (!frame || !editableBitmap) return;
  auto& g = frame->get_graphics();
  g.clear();
  g.lineStyle(1, static_cast<std::uint32_t>(Style::SMED));
  const double zoom = editableBitmap->get_zoom();
  const auto& picture = editableBitmap->get_bitmapData();
  // The top is raised by one pixel and the height grows by one, so the bottom edge stays put: y =
  // 20 and a zoomed height of 64 give a box from 19 to 84.
  g.drawRect(editableBitmap->get_x(), editableBitmap->get_y() - 1, picture->get_width() * zoom,
             picture->get_height() * zoom + 1);
}

// The frame budget of the canvas picture.
void SpriteEdit::updateFrameStats(Event*) {
  const auto picture = editableBitmap ? editableBitmap->get_bitmapData() : nullptr;
  // The double argument selects the overload below, and the cast before the multiplication keeps a
  // large picture's product from overflowing 32 bits.
  updateFrameStats(picture ? static_cast<double>(picture->get_width()) * picture->get_height() : 0.0);
}

// The frame budget belongs to the animation strip; without one there is nothing to count.
void SpriteEdit::updateFrameStats(double pixels) {
  if (animationPanel) animationPanel->updateFrameStats(pixels);
}

}  // namespace ui::imageeditor::v2
