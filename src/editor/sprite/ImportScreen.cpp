/*
 * Shows a picture under a movable sprite outline, so the user can choose which part becomes the
 * sprite and at what scale. populate() builds the screen once. After that, dragging the handle
 * stretches the picture, dragging the outline moves it, and the sliders change the sprite size in
 * grid cells. These gestures change only the screen's own objects, whose container coordinates
 * count one unit per future sprite pixel. onOK() reads them back as a matrix and a size for the
 * editor or, in animation mode, only grows the tile. OK and Cancel both end by dispatching CLOSE.
 * readImageFile() stands apart: it loads a picture from disk and uses none of the screen's state.
 */
#include "editor/sprite/ImportScreen.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/RunState.hpp"
#include "editor/level/Grid.hpp"
#include "editor/sprite/EditableBitmap2.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "editor/sprite/SpriteTools.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/geom/Matrix.hpp"
#include "platform/geom/Rectangle.hpp"
#include "platform/system/Bytes.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VUISlider.hpp"

namespace ui::imageeditor::v2 {

using com::corvix::components::Style;
using platform::display::BitmapData;
using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;
using platform::system::num::intToString;

namespace {

// The floor of 1 keeps every division by the cell finite, and the grid loops, which step by one
// cell, would never end on a size of 0.
double importCell() { return std::max<std::int32_t>(1, ::Grid::get_size()); }

std::string importNumber(double value) { return platform::system::num::numberToShortestString(value); }

std::string importSizeText(const math::Size& size) {
  return intToString(size.get_w()) + " x " + intToString(size.get_h()) + " pixels";
}

// Drops the top byte, so a signed colour with alpha bits still gives plain RGB: -1 becomes
// 0xFFFFFF.
std::uint32_t importRgb(std::int32_t color) { return static_cast<std::uint32_t>(color) & 0xFFFFFF; }

}  // namespace

std::shared_ptr<ImportScreen> ImportScreen::create(const std::shared_ptr<SpriteEdit>& editor, bool animationMode) {
  return std::make_shared<ImportScreen>(editor, animationMode);
}

ImportScreen::ImportScreen(const std::shared_ptr<SpriteEdit>& editor_, bool animationMode_)
    : resizeHandleClr(static_cast<std::uint32_t>(Style::HIGHLIGHT1)), editor(editor_), animationMode(animationMode_) {}

ImportScreen::~ImportScreen() = default;

// shared_from_this() needs a shared_ptr that already owns the screen, which create() provides.
// populate() relies on this, so it can't be run from the constructor.
std::shared_ptr<ImportScreen> ImportScreen::self() {
  return std::static_pointer_cast<ImportScreen>(shared_from_this());
}

// Gives the size of the sprite now in the editor, or 0 x 0 when the editor is gone or has no
// picture. The editor is held weakly, so each use has to lock it again.
math::Size ImportScreen::canvasSize() const {
  const auto ed = editor.lock();
  const auto picture = ed && ed->editableBitmap ? ed->editableBitmap->get_bitmapData() : nullptr;
  return picture ? math::Size(picture->get_width(), picture->get_height()) : math::Size(0, 0);
}

// Highlights the new size when either side differs from the editor's canvas, warning that OK would
// change the sprite's dimensions. It does nothing until the label exists.
void ImportScreen::colorLabel2() {
  if (!label2 || !label2->get_textField()) return;
  const auto canvas = canvasSize();
  const bool differs = spriteSizePx.get_w() != canvas.get_w() || spriteSizePx.get_h() != canvas.get_h();
  label2->get_textField()->set_textColor(importRgb(differs ? Style::HIGHLIGHT1 : Style::LABEL_TEXT));
}

// Builds the whole screen around the picture. The container doubles as the "already built" mark,
// so a second call only traces and returns, as does a call without a picture.
void ImportScreen::populate(const std::shared_ptr<BitmapData>& data) {
  if (!data || container) {
    TRACE(data ? "import screen already built" : "ERROR - the import screen has no picture to show");
    return;
  }
  const auto ed = editor.lock();
  const double g = importCell();
  const double W = RunState::WIDTH, H = RunState::HEIGHT;
  const double most = MAX_SPRITE / g;
  const auto canvas = canvasSize();
  if (!ed || !ed->allowResize)
    spriteSizePx = canvas;
  else
    spriteSizePx = math::Size(std::min(MAX_SPRITE, data->get_width()), std::min(MAX_SPRITE, data->get_height()));
  // Rounds each side up to whole cells, so the outline always falls on the grid. With 32-pixel
  // cells, a 50 x 20 picture starts with a 64 x 32 sprite.
  spriteSizePx = math::Size(static_cast<std::int32_t>(std::ceil(spriteSizePx.get_w() / g) * g),
                            static_cast<std::int32_t>(std::ceil(spriteSizePx.get_h() / g) * g));

  // Covers the full stage, dimming what lies behind the screen.
  const auto background = std::make_shared<platform::display::Shape>();
  auto& bg = background->get_graphics();
  bg.beginFill(0x000000, 1);
  bg.drawRect(0, 0, W, H);
  bg.endFill();
  background->set_alpha(0.8);
  addChild(background);

  // Picture, overlay, outline and handle share this container, so one scale and one offset place
  // them all. They are added from back to front, which leaves the handle on top.
  container = std::make_shared<platform::display::Sprite>();
  addChild(container);
  imported = std::make_shared<platform::display::Bitmap>(data);
  draggedSizeScreen = math::Size(static_cast<std::int32_t>(imported->get_width()),
                                 static_cast<std::int32_t>(imported->get_height()));
  container->addChild(imported);
  overlay = std::make_shared<platform::display::Sprite>();
  overlay->set_alpha(0.5);
  container->addChild(overlay);
  spriteIndicator = std::make_shared<platform::display::Sprite>();
  container->addChild(spriteIndicator);
  rsHandle = std::make_shared<platform::display::Sprite>();
  auto& handle = rsHandle->get_graphics();
  handle.beginFill(resizeHandleClr);
  handle.drawCircle(0, 0, 10);
  handle.endFill();
  rsHandle->set_mouseEnabled(true);
  rsHandle->set_useHandCursor(true);
  container->addChild(rsHandle);

  // These calls need the four objects above, because updateScale() places the handle by the
  // picture's edges and updateOverlay() reads the outline's position.
  updateScale(std::max(spriteSizePx.get_w(), data->get_width()), std::max(spriteSizePx.get_h(), data->get_height()));
  updateSpriteIndicator();
  updateOverlay();

  const auto me = self();
  // The sliders and buttons become descendants of the screen and hold these listeners. A strong
  // pointer in them would form a cycle that keeps the screen alive for good.
  const std::weak_ptr<ImportScreen> weak = me;
  const Listener onSlider([weak](Event& event) {
    if (const auto held = weak.lock()) held->resizeTile(&event);
  });
  tilesW = com::corvix::components::HUISlider::create(me, 0, 0, "sprite width", onSlider);
  // The sliders count cells, not pixels: a 64-pixel canvas with 32-pixel cells is passed as 2.
  tilesW->setSliderParams(canvas.get_w() / g, most, 1);
  tilesW->set_labelPrecision(0);
  tilesH = com::corvix::components::VUISlider::create(me, 0, 0, "sprite height", onSlider);
  tilesH->setSliderParams(canvas.get_h() / g, most, 1);
  tilesH->set_labelPrecision(0);
  tilesW->set_tick(1);
  tilesH->set_tick(1);
  tilesW->set_value(spriteSizePx.get_w() / g);
  tilesH->set_value(spriteSizePx.get_h() / g);
  tilesW->setSize(250, 16);
  if (const auto& caption = tilesW->get_captionLabel()) caption->setSize(66, 16);
  tilesH->setSize(16, 180);
  if (const auto& caption = tilesH->get_captionLabel()) caption->setSize(36, 16);
  tilesW->move((W - tilesW->get_width()) / 2, 48);
  tilesH->move(100, (H - tilesH->get_height()) / 2);
  const bool resizable = ed && ed->allowResize;
  tilesW->set_enabled(resizable);
  tilesH->set_enabled(resizable);

  const auto buttons = com::corvix::components::HBox::create(me);
  okBtn = CustomButton::create(buttons, 0, 0, "OK", Listener([weak](Event& event) {
                                 if (const auto held = weak.lock()) held->onOK(&event);
                               }),
                               110, 32);
  // Animation mode offers no Cancel, so OK is the only button that closes the screen there.
  if (!animationMode)
    cancelBtn = CustomButton::create(buttons, 0, 0, "Cancel", Listener([weak](Event& event) {
                                       if (const auto held = weak.lock()) held->onCancel(&event);
                                     }),
                                     110, 32, Style::medSlices);
  buttons->set_y(H - 50);
  buttons->set_x((W - buttons->get_width()) / 2);

  // The handle and the container only start a drag. Move and release are listened for on the whole
  // screen, so a drag goes on when the pointer slips off the small handle.
  pointerSubs_.add(*rsHandle, MouseEvent::MOUSE_DOWN, Listener::method(this, &ImportScreen::onResizeMouseDown));
  pointerSubs_.add(*container, MouseEvent::MOUSE_DOWN, Listener::method(this, &ImportScreen::onIndMouseDown));
  pointerSubs_.add(*this, MouseEvent::MOUSE_MOVE, Listener::method(this, &ImportScreen::onMouseMove));
  pointerSubs_.add(*this, MouseEvent::MOUSE_UP, Listener::method(this, &ImportScreen::onMouseUp));

  label1 = com::corvix::components::Label::create(me, 20, H - 50, "original sprite size: " + importSizeText(canvas));
  label2 = com::corvix::components::Label::create(me, 20, H - 30, "new sprite size: " + importSizeText(spriteSizePx));
  colorLabel2();
  label1->set_width(200);
  label2->set_width(200);
}

// Fits the longer side into the range MIN_SHOWN to MAX_SHOWN by scaling the container; a side
// already within it is shown at scale 1. A longest side of 0 also keeps scale 1, which avoids
// dividing by it. Only the view changes: the picture's own scale, which onOK() uses, is untouched.
void ImportScreen::updateScale(std::int32_t width, std::int32_t height) {
  if (!container) return;
  const double m = std::max(width, height);
  double scale = 1;
  if (m > MAX_SHOWN) {
    scale = MAX_SHOWN / m;
    TRACE("too big, scale to:" + importNumber(scale));
  } else if (m < MIN_SHOWN && m > 0) {
    scale = MIN_SHOWN / m;
    TRACE("too small, scale to:" + importNumber(scale));
  }
  container->set_scaleX(scale);
  container->set_scaleY(scale);
  // The inverse scale cancels the container's, so the handle keeps the same size on screen. At a
  // container scale of 0.5 the handle gets 2.
  rsHandle->set_scaleX(1 / scale);
  rsHandle->set_scaleY(1 / scale);
  rsHandle->set_x(imported->get_x() + imported->get_width());
  rsHandle->set_y(imported->get_y() + imported->get_height());
  // Comes last because recenter() measures the container, whose extent depends on the scale and on
  // where the handle sits.
  recenter();
}

void ImportScreen::recenter() {
  if (!container) return;
  container->set_x((RunState::WIDTH - container->get_width()) / 2);
  container->set_y((RunState::HEIGHT - container->get_height()) / 2);
}

// Redraws the outline at its own origin, so its x and y alone say where the sprite sits over the
// picture. The cell grid appears only when a side is longer than one cell.
void ImportScreen::updateSpriteIndicator() {
  if (!spriteIndicator) return;
  auto& g = spriteIndicator->get_graphics();
  g.clear();
  const double cell = importCell();
  const double w = spriteSizePx.get_w(), h = spriteSizePx.get_h();
  if (w > cell || h > cell) {
    g.lineStyle(1, EditableBitmap2::RESIZE_COLOR_GRID);
    const double X = std::min<double>(MAX_SPRITE, w), Y = std::min<double>(MAX_SPRITE, h);
    // Strictly less than the width, so no grid line falls on the border. A 96 x 64 sprite with
    // 32-pixel cells gets vertical lines at 32 and 64 and one horizontal line at 32.
    for (double x = cell; x < X; x += cell) {
      g.moveTo(x, 0);
      g.lineTo(x, Y);
    }
    for (double y = cell; y < Y; y += cell) {
      g.moveTo(0, y);
      g.lineTo(X, y);
    }
  }
  g.lineStyle(EditableBitmap2::RESIZE_SIZE_RECT, EditableBitmap2::RESIZE_COLOR_RECT);
  g.drawRect(0, 0, w, h);
}

// Darkens the part of the picture outside the outline, which the import would cut off. It has to
// be redrawn whenever the picture's size, the sprite size or the outline's position changes.
void ImportScreen::updateOverlay() {
  if (!overlay) return;
  overlay->set_x(imported->get_x());
  overlay->set_y(imported->get_y());
  auto& g = overlay->get_graphics();
  g.clear();
  g.beginFill(0x000000, 1);
  const double Iw = imported->get_width(), Ih = imported->get_height();
  const double ix = spriteIndicator->get_x() - imported->get_x(), iy = spriteIndicator->get_y() - imported->get_y();
  const double iw = spriteSizePx.get_w() * spriteIndicator->get_scaleX();
  const double ih = spriteSizePx.get_h() * spriteIndicator->get_scaleY();
  // Stops the clear area at the picture's right and bottom edges when the sprite is larger. With
  // both at x 0, a 50-wide picture under a 64-wide sprite gives 50.
  const double x2 = std::min(imported->get_x() + Iw, ix + iw), y2 = std::min(imported->get_y() + Ih, iy + ih);
  g.moveTo(0, 0);
  g.lineTo(Iw, 0);
  g.lineTo(Iw, Ih);
  g.lineTo(0, Ih);
  g.lineTo(0, 0);
  // Continues the same fill into a second, inner loop. Both loops run the same way round, so the
  // inner area stays clear only under even-odd filling; keep them between one beginFill and
  // endFill.
  g.lineTo(ix, iy);
  g.lineTo(x2, iy);
  g.lineTo(x2, y2);
  g.lineTo(ix, y2);
  g.lineTo(ix, iy);
  g.endFill();
}

void ImportScreen::onIndMouseDown(MouseEvent& event) {
  // Takes only presses whose target is the container itself. That leaves out presses on the
  // handle, and it means the event's local coordinates are in the container's space, the same as
  // the rectangle below.
  if (!container || event.get_target().get() != static_cast<platform::events::EventDispatcher*>(container.get()))
    return;
  const platform::geom::Rectangle r(spriteIndicator->get_x(), spriteIndicator->get_y(), spriteIndicator->get_width(),
                                    spriteIndicator->get_height());
  if (!r.contains(event.get_localX(), event.get_localY())) return;
  // The bounds limit the outline's top left corner, not its whole area, so the sprite size is
  // subtracted. A 100-wide picture and a 64-wide sprite let x run from 0 to 36.
  spriteIndicator->startDrag(false, platform::geom::Rectangle(imported->get_x(), imported->get_y(),
                                                              imported->get_width() - spriteSizePx.get_w(),
                                                              imported->get_height() - spriteSizePx.get_h()));
  // The clear area would stay at the old position during the drag, so the overlay is hidden until
  // onMouseUp() redraws it.
  overlay->set_visible(false);
}

void ImportScreen::onResizeMouseDown(MouseEvent&) { resizing = true; }

// Ends either kind of drag, and also runs for a plain click anywhere on the screen. The overlay is
// redrawn before it is shown again, so its clear area appears at the outline's new place.
void ImportScreen::onMouseUp(MouseEvent&) {
  if (!spriteIndicator) return;
  spriteIndicator->stopDrag();
  updateOverlay();
  overlay->set_visible(true);
  resizing = false;
}

// Stretches the picture so that its bottom right corner follows the pointer. Width and height are
// set separately, so proportions are not kept.
void ImportScreen::onMouseMove(MouseEvent& event) {
  if (!resizing || !container) return;
  const auto target = std::dynamic_pointer_cast<platform::display::DisplayObject>(event.get_target());
  const platform::geom::Point local(event.get_localX(), event.get_localY());
  // Event coordinates are relative to whatever object the pointer is over, which changes during a
  // drag. Going through stage coordinates turns them all into container units.
  ltp = container->globalToLocal(target ? target->localToGlobal(local) : local);
  const double sx = spriteIndicator->get_x() + spriteSizePx.get_w();
  const double sy = spriteIndicator->get_y() + spriteSizePx.get_h();
  // Within SNAP units of the outline's right or bottom edge the pointer counts as being on it,
  // which makes an exact fit easy to hit. Each axis snaps on its own.
  if (std::abs(ltp.x - sx) < SNAP) ltp.x = sx;
  if (std::abs(ltp.y - sy) < SNAP) ltp.y = sy;
  const double c = std::trunc(spriteIndicator->get_scaleX() * importCell());
  // Applied after snapping, so the picture always reaches at least one cell past the outline's top
  // left corner.
  ltp.x = std::max(ltp.x, spriteIndicator->get_x() + c);
  ltp.y = std::max(ltp.y, spriteIndicator->get_y() + c);
  // An outline dragged past the picture's left or top edge would leave it no size at all.
  draggedSizeScreen = math::Size(std::max<std::int32_t>(1, static_cast<std::int32_t>(ltp.x - imported->get_x())),
                                 std::max<std::int32_t>(1, static_cast<std::int32_t>(ltp.y - imported->get_y())));
  imported->set_width(draggedSizeScreen.get_w());
  imported->set_height(draggedSizeScreen.get_h());
  // Whole units keep the handle level with the picture, whose size was cut to whole numbers too:
  // with the picture at x 0, a pointer at 95.7 gives a width of 95 and a handle at 95.
  ltp = platform::geom::Point(std::trunc(ltp.x), std::trunc(ltp.y));
  rsHandle->set_x(ltp.x);
  rsHandle->set_y(ltp.y);
  updateOverlay();
}

// Runs on slider changes. The listener is handed over while the sliders are still being created,
// so a call before both exist returns here, and one before the label exists skips its text.
void ImportScreen::resizeTile(Event*) {
  if (!tilesW || !tilesH || !imported) return;
  const double g = importCell();
  const double w = tilesW->get_value() * g, h = tilesH->get_value() * g;
  spriteSizePx = math::Size(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
  // Uses the larger of sprite and picture, so both fit the view: a 64-wide sprite under a 300-wide
  // picture is scaled by the 300.
  updateScale(static_cast<std::int32_t>(std::max(w, imported->get_width())),
              static_cast<std::int32_t>(std::max(h, imported->get_height())));
  updateOverlay();
  updateSpriteIndicator();
  if (label2) label2->set_text("new sprite size: " + importSizeText(spriteSizePx));
  colorLabel2();
}

// Hands the result to the editor, then closes even if the editor or the picture is gone. CLOSE
// carries no sign of which button was pressed.
void ImportScreen::onOK(Event*) {
  const auto ed = editor.lock();
  if (ed && imported && imported->get_bitmapData()) {
    const auto& data = imported->get_bitmapData();
    if (animationMode) {
      growTileToHold(*ed, *data);
    } else {
      platform::geom::Matrix matrix;
      matrix.scale(imported->get_scaleX(), imported->get_scaleY());
      // 0 − x keeps an unmoved outline's offset a plain 0 in the trace.
      const double tx = 0.0 - spriteIndicator->get_x(), ty = 0.0 - spriteIndicator->get_y();
      // Translating after scaling means the offset is in sprite pixels, like the outline's
      // position. For a 200-wide picture stretched to 100 with the outline at x 20, source pixel
      // 40 lands at 40 * 0.5 - 20 = 0, the sprite's left edge.
      matrix.translate(tx, ty);
      TRACE("import sprite scale: " + importNumber(imported->get_scaleX()) + "," + importNumber(imported->get_scaleY()) +
            " trns:" + importNumber(tx) + "," + importNumber(ty));
      // The picture goes over at its original resolution; the stretch chosen on screen travels
      // only in the matrix.
      ed->setNewSprite(data, matrix, spriteSizePx);
    }
  }
  dispatchEvent(std::make_shared<Event>(CLOSE));
}

// Enlarges the tile for animation frames that don't fit it. Nothing happens when the picture fits
// both ways, when there is no canvas, or when the editor forbids resizing.
void ImportScreen::growTileToHold(SpriteEdit& ed, const BitmapData& picture) {
  const auto canvas = ed.editableBitmap ? ed.editableBitmap->get_bitmapData() : nullptr;
  if (!canvas || (picture.get_width() <= canvas->get_width() && picture.get_height() <= canvas->get_height()))
    return;
  if (!ed.allowResize) {
    TRACE("the picture keeps its size: the tile is not grown to the imported frames");
    return;
  }
  // Neither side shrinks: a wide, low picture would otherwise cut every other animation's frames.
  const double g = importCell();
  // Counts cells, rounded up, taking the larger side of picture and canvas. With 32-pixel cells, a
  // 100 x 20 picture on a 64 x 64 canvas gives 4 x 2 cells.
  const platform::geom::Point cells(std::ceil(std::max(picture.get_width(), canvas->get_width()) / g),
                                    std::ceil(std::max(picture.get_height(), canvas->get_height()) / g));
  if (ed.spriteTools) ed.spriteTools->resizeTile(cells);
}

void ImportScreen::onCancel(Event*) { dispatchEvent(std::make_shared<Event>(CLOSE)); }

// Drops the pointer listeners, which were bound to this object by raw pointer, and ends a drag in
// progress. It dispatches nothing.
void ImportScreen::cleanup() {
  pointerSubs_.clear();
  if (spriteIndicator) spriteIndicator->stopDrag();
  resizing = false;
}

// Returns the decoded picture, or null with the reason traced. pixelBudget is both input and
// output: it lets several files share one allowance, and a refused file takes nothing from it.
std::shared_ptr<BitmapData> ImportScreen::readImageFile(const std::string& path, std::int64_t& pixelBudget) {
  namespace fs = std::filesystem;
  const auto refuse = [&path](const std::string& why) {
    TRACE("import refused: " + path + ": " + why);
    return std::shared_ptr<BitmapData>();
  };
  std::error_code error;
  const auto status = fs::status(path, error);
  if (error || !fs::exists(status)) return refuse("no such file");
  // A pipe or a device could be read forever.
  if (!fs::is_regular_file(status)) return refuse("not a plain file");
  const auto size = fs::file_size(path, error);
  // Must come before the size checks: on failure file_size() returns the largest possible value,
  // which would be reported as a file that is too big.
  if (error) return refuse("cannot read it");
  if (size == 0) return refuse("the file is empty");
  if (size > static_cast<std::uintmax_t>(MAX_FILE_BYTES))
    return refuse("the file has " + intToString(static_cast<std::int64_t>(size)) + " bytes, more than the " +
                  intToString(MAX_FILE_BYTES) + " an import reads");
  platform::system::Bytes bytes(static_cast<std::size_t>(size));
  std::ifstream in(path, std::ios::binary);
  // Asks for exactly the size measured above, so a file that has shrunk since then fails here
  // instead of being decoded half empty.
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return refuse("cannot read it");
  const auto picture = BitmapData::fromBytes(bytes);
  if (!picture || picture->get_width() <= 0 || picture->get_height() <= 0)
    return refuse("not a PNG or JPEG picture that can be decoded");
  // Widened before multiplying: 50000 x 50000 is 2,500,000,000, more than 32 signed bits hold.
  const std::int64_t pixels = std::int64_t(picture->get_width()) * picture->get_height();
  if (pixels > pixelBudget)
    return refuse("its " + intToString(pixels) + " pixels are more than the drop has room for (" +
                  intToString(std::max<std::int64_t>(0, pixelBudget)) + " left)");
  pixelBudget -= pixels;
  return picture;
}

}  // namespace ui::imageeditor::v2
