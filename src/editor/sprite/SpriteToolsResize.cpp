// The tile resize: while the resize tool is current the sliders preview the class's new size in cells over
// the canvas; leaving the tool applies it once. resizeTile itself also serves the rotate, a new sprite and the
// history's restores, so every size it takes is cut into the sliders' range first.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/Builder.hpp"
#include "assets/Image.hpp"
#include "assets/SpriteSheet.hpp"
#include "base/Limits.hpp"
#include "base/RunState.hpp"
#include "base/math/Size.hpp"
#include "core/EntityClass.hpp"
#include "editor/level/Grid.hpp"
#include "editor/sprite/AnimationPanel.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/RightPanel.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/events/Event.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/VUISlider.hpp"

namespace ui::imageeditor::v2 {

namespace {
// The maximum slider value the sliders offer before a class's limit applies.
constexpr double kResizeMaxPixels = 1024;

std::string resizeNumber(double value) { return platform::system::num::numberToString(value); }

std::string resizeSizeText(double width, double height) {
  return resizeNumber(width) + " x " + resizeNumber(height) + " pixels";
}
}  // namespace

// Largest number of cells one side may have. A grid of 32 gives 1024 / 32 = 32 cells, or
// CLASS_CELLS.max if that is lower. A grid size of zero or less counts as 1, so the division is
// always defined.
double SpriteTools::maxTiles(std::int32_t gridSize) {
  const double bySlider = kResizeMaxPixels / std::max(1, gridSize);
  // The outer max keeps the answer at 1 or more. A grid of 2048 would give 0.5, and boundTileSize
  // would then call std::clamp with its upper bound below its lower one, which is undefined.
  return std::max(1.0, std::min(bySlider, static_cast<double>(core::limits::CLASS_CELLS.max)));
}

// Cuts each axis on its own. With a limit of 32, a size of (0, 40) becomes (1, 32). An empty
// result means there is no usable size and the caller must leave everything as it is.
std::optional<platform::geom::Point> SpriteTools::boundTileSize(const platform::geom::Point& size,
                                                                std::int32_t gridSize) {
  // This has to come before the clamp: NaN fails both of its comparisons and would pass through
  // unchanged, and turning it into an integer pixel size later is undefined.
  if (!std::isfinite(size.x) || !std::isfinite(size.y)) {
    TRACE("tile size " + size.toString() + " is no size, resize skipped");
    return std::nullopt;
  }
  const double most = maxTiles(gridSize);
  const platform::geom::Point cut(std::clamp(size.x, 1.0, most), std::clamp(size.y, 1.0, most));
  if (cut != size) TRACE("tile size " + size.toString() + " cut to " + cut.toString());
  return cut;
}

// The picture keeps its top left corner and is never scaled. A 64 x 64 source copied to 32 x 96
// keeps its left 32 columns and all 64 rows, with 32 clear rows below. The source is only read.
std::shared_ptr<platform::display::BitmapData> SpriteTools::resizedCopy(const platform::display::BitmapData& source,
                                                                         std::int32_t width, std::int32_t height) {
  auto copy = std::make_shared<platform::display::BitmapData>(std::max(1, width), std::max(1, height), true, 0u);
  shiftPixels(source, *copy, 0, 0);
  return copy;
}

// The button's selected state, not the tool field, decides whether toggleResizeUI shows the
// sliders, so the button has to be selected before this runs.
void SpriteTools::pickResize(platform::events::Event*) {
  tool = RESIZE;
  resetSelection();
  toggleResizeUI();
}

void SpriteTools::toggleResizeUI() {
  const auto ed = editor.lock();
  const bool show = resizeBtn && resizeBtn->get_selected();
  // Read before resizeShown is overwritten. The old and new values together tell leaving the tool
  // (shown, now hidden) from a call made while it was hidden anyway, which must not resize.
  const bool wasShown = resizeShown;
  resizeShown = show;
  for (const std::shared_ptr<platform::display::DisplayObject>& control :
       {std::static_pointer_cast<platform::display::DisplayObject>(tilesW),
        std::static_pointer_cast<platform::display::DisplayObject>(tilesH),
        std::static_pointer_cast<platform::display::DisplayObject>(oldSize)})
    if (control) control->set_visible(show);
  const double base = labelsBaseY();
  const auto image = editableBitmap ? editableBitmap->get_bitmapData() : nullptr;
  const double width = image ? image->get_width() : 0, height = image ? image->get_height() : 0;
  if (show) {
    if (oldSize) {
      oldSize->set_text("old size: " + resizeSizeText(width, height));
      oldSize->set_y(base - 50);
    }
    if (currSize) currSize->set_text("new size: " + resizeSizeText(width, height));
  } else {
    if (sizeWarn) sizeWarn->set_visible(false);
    updateSizeLabel();
  }
  if (currSize) currSize->set_y(base - 30);
  const auto cls = ed ? ed->entityClass : nullptr;
  if (show) {
    // Without a class there are no rows or columns to load, so the sliders keep their values and
    // no preview is drawn.
    if (!cls) return;
    TRACE("set slider values:" + std::to_string(cls->get_rows()) + "," + std::to_string(cls->get_cols()));
    if (tilesW) tilesW->set_value(cls->get_cols());
    if (tilesH) tilesH->set_value(cls->get_rows());
    updateResizeDisplay();
  } else if (wasShown && tilesW && tilesH) {
    // Only leaving the resize tool applies the sliders: they say nothing while hidden.
    resizeTile(platform::geom::Point(tilesW->get_value(), tilesH->get_value()));
  }
}

void SpriteTools::resizeTileWrapper(platform::events::Event*) { updateResizeDisplay(); }

// Previews the slider values and never calls resizeTile, so dragging a slider does not crop the
// picture or change the class's cell counts.
void SpriteTools::updateResizeDisplay() {
  const auto ed = editor.lock();
  if (!ed || !editableBitmap || !tilesW || !tilesH) return;
  const double g = Grid::get_size();
  const double w = tilesW->get_value(), h = tilesH->get_value();
  ed->resizeGrid();
  // The outline is in image pixels from the top left corner: 3 by 2 cells on a grid of 32 give 96
  // x 64.
  editableBitmap->indicateResize(0, 0, static_cast<std::int32_t>(g * w), static_cast<std::int32_t>(g * h));
  // The longer side is passed, but never less than 4: 2 x 3 cells pass 4 and 6 x 2 cells pass 6.
  editableBitmap->zoomToFit(static_cast<std::int32_t>(std::max(4.0, std::max(w, h))));
  // Read only after zoomToFit, because the centring below needs the zoom now in force.
  const double z = editableBitmap->get_zoom();
  // Centres the previewed size, not the present picture, in the width left beside the two panels.
  // With 800 left and a preview 400 wide on screen, x is 200. The height works alike, then moves
  // 24 up.
  editableBitmap->set_x((RunState::WIDTH - WIDTH - RightPanel::WIDTH - g * w * z) / 2);
  editableBitmap->set_y((RunState::HEIGHT - AnimationPanel::offset - g * h * z) / 2 - 24);
  // Called a second time because the first call ran before the zoom and position changed.
  ed->resizeGrid();
  ed->updateDisplayBuffer();
  ed->updateFrame();
  // The area in pixels, with the grid size counted once for each side: 32 * 3 * 2 * 32 = 6144,
  // which is 96 * 64.
  ed->updateFrameStats(std::trunc(g * w * h * g));
  const auto image = editableBitmap->get_bitmapData();
  // One shrinking side is enough, even if the other grows. The warning also needs at least one
  // named animation.
  const bool smaller = image && (image->get_width() > g * w || image->get_height() > g * h);
  const bool animated = ed->image && !ed->image->get_animationNames().empty();
  if (sizeWarn) sizeWarn->set_visible(smaller && animated);
  if (currSize)
    currSize->set_text("new size: " + resizeSizeText(std::trunc(g * w), std::trunc(g * h)));
}

void SpriteTools::updateSizeLabel() {
  const auto image = editableBitmap ? editableBitmap->get_bitmapData() : nullptr;
  if (!currSize || !image) return;
  currSize->set_text("size: " + resizeSizeText(image->get_width(), image->get_height()));
}

// Works out the wanted cells, cuts them, then replaces the canvas picture, its edit buffer, the
// sheet's frames and the class's picture in that order. A null size means the slider values, or
// the class's own count for an axis that has no slider.
void SpriteTools::resizeTile(const std::optional<platform::geom::Point>& size) {
  TRACE("-- RESIZE TILE -- :" + (size ? size->toString() : std::string("null")));
  const auto ed = editor.lock();
  const auto cls = ed ? ed->entityClass : nullptr;
  const auto image = editableBitmap ? editableBitmap->get_bitmapData() : nullptr;
  if (!cls || !image) {
    TRACE("no class or picture to resize");
    return;
  }
  const platform::geom::Point asked = size.value_or(platform::geom::Point(tilesW ? tilesW->get_value() : cls->get_cols(),
                                                                    tilesH ? tilesH->get_value() : cls->get_rows()));
  const std::int32_t g = Grid::get_size();
  const auto unchanged = [&cls](const platform::geom::Point& cells) {
    if (cells.x != cls->get_cols() || cells.y != cls->get_rows()) return false;
    TRACE("no change, ignore.");
    return true;
  };
  // The class's own size is no change even where the sliders cannot show it.
  if (unchanged(asked)) return;
  const auto bounded = boundTileSize(asked, g);
  // Compared again after the cut: if the class already has the limit of 32 columns and 40 are
  // asked for, the cut gives 32 and nothing is rebuilt.
  if (!bounded || unchanged(*bounded)) return;
  const auto cells = *bounded;
  // The sliders follow the size really used, which may have come from a caller or been cut.
  if (tilesW) tilesW->set_value(cells.x);
  if (tilesH) tilesH->set_value(cells.y);
  const auto newW = static_cast<std::int32_t>(g * cells.x), newH = static_cast<std::int32_t>(g * cells.y);
  auto picture = resizedCopy(*image, newW, newH);
  editableBitmap->set_bitmapData(picture);
  editableBitmap->zoomToFit();
  // The edit buffer has to match the new picture's size. The display buffer gets the same object,
  // so what is drawn into the one shows in the other.
  editableBitmap->bufferData = std::make_shared<platform::display::BitmapData>(newW, newH, true, 0u);
  if (ed->displayBuffer) ed->displayBuffer->set_bitmapData(editableBitmap->bufferData);
  ed->updateDisplayBuffer();
  // The resized canvas picture is what the class gets, unless the sheet branch below puts a copy
  // of the current frame in its place.
  auto result = picture;
  const auto& sheet = ed->image ? ed->image->get_spriteSheet() : nullptr;
  if (sheet && ed->animationPanel) {
    sheet->resize(math::Size(newW, newH));
    // The current frame, resized with the sheet, is what the class shows; the strip puts it back on the canvas.
    if (ed->image->currentAnimation && ed->image->get_bitmapData()) {
      result = resizedCopy(*ed->image->get_bitmapData(), newW, newH);
      ed->animationPanel->editCurrentFrame();
    }
  }
  cls->setBitmapData(result);
  if (ed->image && ed->image != cls->get_image()) ed->image->set_bitmapData(result);
  // The class counts in cells and imageRect in pixels: 3 by 2 cells on a grid of 32 store 3, 2 and
  // a 96 x 64 rectangle. The refreshes below come after both.
  cls->setTileSize(static_cast<std::int32_t>(cells.x), static_cast<std::int32_t>(cells.y));
  cls->imageRect = platform::geom::Rectangle(0, 0, newW, newH);
  ed->resizeGrid();
  ed->updateFrame();
  if (ed->animationPanel) ed->animationPanel->updateFrameList();
  resetThumb();
  updateSizeLabel();
}

}  // namespace ui::imageeditor::v2
