/*
 * Builds a pop-up in which a press on the hue ring recolours a square, a press in the square sets
 * the new colour, and OK hands that colour to the callback. build wires the parts together: the
 * ring and the square are bitmaps whose pixels are read back under the pointer, so what is drawn
 * is also the lookup table. Confirming, from OK or from a saved colour, records the colour in the
 * shared savedColors, calls the callback and closes; pressing the original swatch skips the
 * recording. The shared overlay is drawn once and blended over a plain hue for each new square.
 */
#include "editor/sprite/ColorPicker.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "editor/sprite/Palette.hpp"
#include "editor/sprite/Swatch.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/Listener.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/VUISlider.hpp"

namespace ui::imageeditor {

using platform::display::Bitmap;
using platform::display::BitmapData;
using platform::display::Sprite;
using platform::events::Listener;
using platform::events::MouseEvent;

std::shared_ptr<BitmapData> ColorPicker::overlay;
std::vector<std::int32_t> ColorPicker::savedColors;

namespace {
const platform::system::ResetRegistration resetOfColorPicker{"ui::imageeditor::ColorPicker", [] {
                                                               ColorPicker::overlay = nullptr;
                                                               ColorPicker::savedColors.clear();
                                                             }};

// The pixel of a pointer coordinate, truncated toward zero; anything far outside (or not a number) becomes a
// pixel just outside the image, which reads 0.
int pixelOf(double v) {
  if (std::isnan(v)) return -1;
  // Clamping comes before the cast because converting a double outside the range of int is
  // undefined. So -0.7 gives 0, -12.3 gives -1 and 5e9 gives 1000000.
  return static_cast<int>(std::clamp(std::trunc(v), -1.0, 1e6));
}
}  // namespace

void ColorPicker::buildGradients() {
  using platform::display::GradientType;
  const double size = RECT_SIZE;
  overlay = std::make_shared<BitmapData>(RECT_SIZE, RECT_SIZE, true, 0x00FFFFFF);

  auto shape = std::make_shared<platform::display::Shape>();
  auto& g = shape->get_graphics();
  platform::geom::Matrix box;
  box.createGradientBox(size, size, 0, 0, 0);
  // White runs from opaque at the left edge to clear at the right, about half strength at x = 65.
  g.beginGradientFill(GradientType::LINEAR, {0xFFFFFF, 0xFFFFFF}, {1, 0}, {0, 255}, box);
  g.drawRect(0, 0, size, size);
  g.endFill();
  // A hair under a quarter turn, as the picker has always drawn it.
  box.createGradientBox(size, size, 1.5705, 0, 0);
  // The turned box makes this gradient run downwards: black is clear at the top and opaque at the
  // bottom. Over a hue the top right corner therefore shows the hue itself, the top left white and
  // the bottom edge black.
  g.beginGradientFill(GradientType::LINEAR, {0x000000, 0x000000}, {0, 1}, {0, 255}, box);
  g.drawRect(0, 0, size, size);
  g.endFill();
  overlay->draw(std::static_pointer_cast<platform::display::DisplayObject>(shape));
}

std::shared_ptr<ColorPicker> ColorPicker::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                                 int, int, Callback callback, std::int32_t color, bool alphaEnabled) {
  auto picker = com::corvix::components::makeWidget<ColorPicker>(parent, 0, 0);
  // The parts are added here and not in the constructor because build calls shared_from_this,
  // which works only once a shared_ptr owns the picker.
  picker->build(std::move(callback), color, alphaEnabled);
  return picker;
}

ColorPicker::ColorPicker()
    : PopUp(100, 100, "", true, -1),
      circleHolder(std::make_shared<Sprite>()),
      squareSprite(std::make_shared<Sprite>()),
      originalSwatch(std::make_shared<Sprite>()),
      newSwatch(std::make_shared<Sprite>()),
      bmd(std::make_shared<BitmapData>(1, 1, true)),
      gradient(std::make_shared<Bitmap>(std::make_shared<BitmapData>(RECT_SIZE, RECT_SIZE, true))) {}

void ColorPicker::addChildren() {
  PopUp::addChildren();
  enableSouth = false;
}

void ColorPicker::build(Callback callback_, std::int32_t color, bool alphaEnabled_) {
  window = com::corvix::components::Panel::create(std::static_pointer_cast<PopUp>(shared_from_this()), 10, 10);
  window->set_width(SIZE + PALETTE_W);
  window->set_height(SIZE + 40);
  set_width(window->get_width() + 20);
  set_height(window->get_height() + 40);
  alphaEnabled = alphaEnabled_;

  // Needs window to exist already, because generateCircle adds the ring to it.
  generateCircle();
  circleHolder->addEventListener(MouseEvent::MOUSE_DOWN, Listener::method(this, &ColorPicker::mouseDownCircle));
  circleHolder->set_x(PADDING / 2);
  circleHolder->set_y(PADDING / 2);

  // The square's image goes under its hit area: a picture passes a press to its container, and the hit area
  // (invisible, so its place in the stack shows nothing) must take it.
  const double squareAt = SIZE / 2 - 65 + 2;
  window->addChild(gradient);
  // squareAt is 150 - 65 + 2 = 87, which puts the square's centre at 87 + 65 = 152. The ring's
  // centre is there too: 10 for the holder, 2 for the shift in generateCircle and 140 for the
  // radius.
  gradient->set_x(squareAt);
  gradient->set_y(squareAt);
  window->addChild(squareSprite);
  squareSprite->set_x(squareAt);
  squareSprite->set_y(squareAt);
  squareSprite->set_alpha(0);
  squareSprite->addEventListener(MouseEvent::MOUSE_DOWN, Listener::method(this, &ColorPicker::mouseDownRect));
  gradientRect(color);

  window->addChild(originalSwatch);
  window->addChild(newSwatch);
  originalSwatch->addEventListener(MouseEvent::MOUSE_DOWN, Listener::method(this, &ColorPicker::mouseDownOrig));
  // The swatches touch: this one covers x 290 to 330 and the new one 330 to 370. The OK button
  // spans the same 80 pixels.
  originalSwatch->set_x(SIZE + PALETTE_W - 60 - SWATCH_SIZE);
  newSwatch->set_x(SIZE + PALETTE_W - 60);
  originalSwatch->set_y(25);
  newSwatch->set_y(25);

  // alphaSlider stays null without alpha, so updateAlpha may run only when alpha is allowed.
  if (alphaEnabled) {
    alphaSlider = com::corvix::components::VUISlider::create(window, SIZE + 14, 25 + 62, "alpha",
                                                              Listener::method(this, &ColorPicker::updateAlpha));
    alphaSlider->set_tick(1);
    alphaSlider->set_labelPrecision(0);
    alphaSlider->set_value(100);
  }

  okButton = com::corvix::components::PushButton::create(window, 290, SIZE - 25 - SWATCH_SIZE + 20, "OK",
                                                         Listener::method(this, &ColorPicker::okClicked),
                                                         2 * SWATCH_SIZE, SWATCH_SIZE);

  updateOrigSwatch(color);
  updateNewSwatch(color);
  selected = original = color;

  // Other windows size their cells their own way.
  Swatch::WIDTH = 30;
  Swatch::HEIGHT = 22;
  const std::weak_ptr<ColorPicker> weak = std::static_pointer_cast<ColorPicker>(shared_from_this());
  // Created after the cell sizes are set and filled from the colours saved so far. The picker owns
  // the palette, so a strong pointer in this lambda could keep both alive for ever; hence the weak
  // one.
  palette = Palette::create(savedColors, SIZE + PALETTE_W, [weak](std::int32_t c) {
    if (auto picker = weak.lock()) picker->selectColor(c);
  });
  window->addChild(palette);
  palette->set_y(SIZE + 20);

  // Set last, so nothing that happens while the parts are being built can reach the caller.
  callback = std::move(callback_);
}

void ColorPicker::autoLayout() {
  window->move(8, 8);
  setSize(window->get_width() + 16, window->get_height() + 36);
}

void ColorPicker::updateAlpha() {
  selectedAlpha = alphaSlider->get_value() / 100;
  newSwatch->set_alpha(selectedAlpha);
}

void ColorPicker::fillSwatch(Sprite& swatch, std::int32_t color, int size) {
  auto& g = swatch.get_graphics();
  g.clear();
  // The alpha byte is ignored here; translucency of the new swatch comes from set_alpha in
  // updateAlpha.
  g.beginFill(static_cast<std::uint32_t>(color) & 0xFFFFFF, 1);
  g.drawRect(0, 0, size, size);
  g.endFill();
}

void ColorPicker::updateOrigSwatch(std::int32_t color) { fillSwatch(*originalSwatch, color, SWATCH_SIZE); }

void ColorPicker::updateNewSwatch(std::int32_t color) {
  selected = color;
  fillSwatch(*newSwatch, color, SWATCH_SIZE);
}

void ColorPicker::mouseDownCircle(MouseEvent& event) {
  // The ring image is read 10 pixels up and left of the pointer, as the picker always has.
  const double px = event.get_localX() - PADDING / 2;
  const double py = event.get_localY() - PADDING / 2;
  const auto c = static_cast<std::int32_t>(gradientMap->getPixel(pixelOf(px), pixelOf(py)));
  using platform::system::num::intToString;
  using platform::system::num::numberToString;
  TRACE("DOWN - x:" + numberToString(px) + " y:" + numberToString(py) + " color:" + intToString(c) +
        " HUE:" + numberToString(rgbToHsv(c)[0]));
  // getPixel gives 0 outside the image and on its clear pixels, so a press beside the ring changes
  // nothing. A hit replaces the square but leaves the selected colour as it was until the square
  // is pressed.
  if (c > 0) gradientRect(c);
  event.stopImmediatePropagation();
}

void ColorPicker::mouseDownRect(MouseEvent& event) {
  const auto& square = gradient->get_bitmapData();
  if (!square) return;
  // The hit area and the image share position and size, so local coordinates are pixel
  // coordinates. The press only selects; nothing is handed over before OK.
  updateNewSwatch(static_cast<std::int32_t>(square->getPixel(pixelOf(event.get_localX()), pixelOf(event.get_localY()))));
}

void ColorPicker::mouseDownOrig(MouseEvent&) {
  // The callback may drop the last owner of this picker.
  const auto keep = shared_from_this();
  // The starting colour goes back exactly as it came in: the slider's alpha is not applied and
  // savedColors is not touched.
  if (callback) callback(static_cast<std::uint32_t>(original));
  close();
}

void ColorPicker::okClicked(platform::events::Event& event) { confirm(&event); }

void ColorPicker::confirm(platform::events::Event*) {
  const auto keep = shared_from_this();
  saveColor(selected);
  auto color = static_cast<std::uint32_t>(selected);
  // The slider's share replaces the top byte: at 50 selectedAlpha is 0.5, 127.5 is cut to 127
  // (0x7F), and 0x639BFF becomes 0x7F639BFF. Without alpha the colour is passed on unchanged.
  if (alphaEnabled)
    color = (static_cast<std::uint32_t>(std::trunc(selectedAlpha * 255)) << 24) | (color & 0xFFFFFF);
  if (callback) callback(color);
  close();
}

void ColorPicker::selectColor(std::int32_t color) {
  selected = color;
  confirm();
}

void ColorPicker::saveColor(std::int32_t color) {
  // Whole values are compared, alpha byte included, and a repeated colour keeps its old place.
  // Once 13 are held, a new one pushes out the first entry, so the list never grows past the
  // limit.
  if (std::find(savedColors.begin(), savedColors.end(), color) != savedColors.end()) return;
  if (savedColors.size() >= MAX_SAVED_COLORS) savedColors.erase(savedColors.begin());
  savedColors.push_back(color);
}

std::int32_t ColorPicker::getColor(const std::shared_ptr<platform::display::DisplayObject>& object, int x, int y) {
  mtx.identity();
  // Moves the wanted pixel to (0, 0), the one pixel that bmd has and that clipRect lets through.
  mtx.translate(-x, -y);
  bmd->draw(object, mtx, std::nullopt, platform::display::BlendMode::NORMAL, clipRect);
  return static_cast<std::int32_t>(bmd->getPixel(0, 0));
}

void ColorPicker::generateCircle() {
  const double c = (SIZE - PADDING) / 2.0;
  const double inner = c - THICK;
  auto shape = std::make_shared<platform::display::Shape>();
  auto& g = shape->get_graphics();
  g.clear();
  for (int i = 0; i < 360; ++i) {
    const double a = i * 2 * std::numbers::pi / 360;
    // The spokes run from radius 100 to 140. At the outer edge neighbours are 2 * pi * 140 / 360,
    // about 2.4 pixels, apart, so a width of 3 leaves no gaps that a press could fall into.
    g.lineStyle(3, static_cast<std::uint32_t>(hsvToRgb(i, 1, 0.5)) & 0xFFFFFF, 1);
    g.moveTo(c + std::cos(a) * inner, c + std::sin(a) * inner);
    g.lineTo(c + std::cos(a) * c, c + std::sin(a) * c);
  }
  gradientMap = std::make_shared<BitmapData>(SIZE, SIZE, true, 0x00000000);
  platform::geom::Matrix at;
  // The outer ends reach coordinate 0 at the left and top; the shift leaves room there for the
  // width of the lines.
  at.translate(2, 2);
  gradientMap->draw(std::static_pointer_cast<platform::display::DisplayObject>(shape), at);
  circleBitmap = std::make_shared<Bitmap>(gradientMap);
  circleHolder->addChild(circleBitmap);
  window->addChild(circleHolder);
}

void ColorPicker::gradientRect(std::int32_t color) {
  auto& g = squareSprite->get_graphics();
  g.clear();
  g.beginFill(0x000000, 1);
  g.drawRect(0, 0, RECT_SIZE, RECT_SIZE);
  g.endFill();

  // Start-up builds the overlay; a picker made without that start-up builds it here.
  if (!overlay) buildGradients();
  const auto previous = gradient->get_bitmapData();
  auto square = std::make_shared<BitmapData>(RECT_SIZE, RECT_SIZE, false,
                                             0xFF000000u | (static_cast<std::uint32_t>(color) & 0xFFFFFF));
  // The last argument blends by alpha instead of overwriting, so the hue shows through where the
  // overlay is clear. The overlay itself is only read and serves the next square too.
  square->copyPixels(overlay, overlay->get_rect(), platform::geom::Point(0, 0), nullptr, {}, true);
  gradient->set_bitmapData(square);
  // Freed only after the new image is in place, so the bitmap never holds disposed data.
  if (previous) previous->dispose();
}

}  // namespace ui::imageeditor
