/*
 * Keeps one colour in step across a text field, a drawn swatch and an optional palette picture.
 * Whatever the source, the colour ends up in `_value`, and the next draw paints the swatch from
 * it. `_oldColorChoice` is the committed colour: typing and palette clicks move it, previews do
 * not, which is how leaving the palette can undo them. The palette container is not a child of the
 * chooser; displayColors puts it on the stage or takes it off, and its added and removed events
 * start and end the listening for stage clicks.
 */
#include "widgets/components/ColorChooser.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/Leftover.hpp"
#include "widgets/components/RootStage.hpp"

namespace com::corvix::components {

using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;

namespace {

// Takes unsigned char because std::isxdigit is undefined for negative values, which a byte of
// non-ASCII text can be where char is signed. An empty text passes.
bool isHexText(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// Upper-case hexadecimal of the colour's 32 bits, at least six digits.
std::string hexText(std::int32_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  // Digits come out lowest first, so each goes in at the front: 0x00FF80 gives "FF80", padded
  // below to "00FF80". Zero skips the loop and becomes six zeros. The unsigned cast ends the loop
  // for negative numbers too: -1 gives "FFFFFFFF".
  for (auto u = static_cast<std::uint32_t>(n); u != 0; u >>= 4) text.insert(text.begin(), digits[u & 0xF]);
  if (text.size() < 6) text.insert(0, 6 - text.size(), '0');
  return text;
}

// The colour a hexadecimal text stands for; an empty text is 0.
std::int32_t hexValue(const std::string& text) { return platform::system::num::parseIntOr0("0x" + text); }

}  // namespace

std::shared_ptr<ColorChooser> ColorChooser::create(
    const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, double xpos, double ypos,
    std::int32_t value, const Listener& onChange) {
  return makeListenedWidget<ColorChooser>(parent, xpos, ypos, onChange, value);
}

// Nine colours make eight spans for getDefaultModel to blend across: round the hues and back to
// red, then to white, then to black.
ColorChooser::ColorChooser(std::int32_t value)
    : _oldColorChoice(value),
      _value(value),
      _defaultModelColors{0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFF0000, 0xFFFFFF, 0x000000},
      _tmpColorChoice(value) {}

ColorChooser::~ColorChooser() = default;

void ColorChooser::init() {
  Component::init();
  _width = 81;
  _height = 32;
  // Goes through set_value so that the field shows the first colour as well. It needs `_input`, so
  // addChildren has to have run by now.
  set_value(_value);
}

void ColorChooser::addChildren() {
  _input = InputText::create();
  _input->set_restrict("0123456789ABCDEFabcdef");
  _input->set_maxChars(6);
  addChild(_input);
  _input->addEventListener(Event::CHANGE, Listener::method(this, &ColorChooser::onChange));
  _input->setSize(50, 32);
  _swatch = std::make_shared<platform::display::Sprite>();
  _swatch->set_x(52);
  addChild(_swatch);
  _colorsContainer = std::make_shared<platform::display::Sprite>();
  // An open palette sits on the stage, not in the chooser: it goes at the next frame after the chooser.
  goesWithOwner(_colorsContainer, weak_from_this());
  // Tied to the container's own events and not to displayColors, so the stage listener also ends
  // when something else takes the palette away.
  _colorsContainer->addEventListener(Event::ADDED_TO_STAGE, Listener::method(this, &ColorChooser::onColorsAddedToStage));
  _colorsContainer->addEventListener(Event::REMOVED_FROM_STAGE,
                                     Listener::method(this, &ColorChooser::onColorsRemovedFromStage));
}

void ColorChooser::draw() {
  Component::draw();
  auto& g = _swatch->get_graphics();
  g.clear();
  g.beginFill(static_cast<std::uint32_t>(_value) & 0xFFFFFF, 1.0);
  g.drawRoundRect(swatchX, swatchY, swatchSize, swatchSize, 6, 6);
  g.endFill();
}

// Returns `n` as given, while `_value` is what the field kept of it, so the two can differ.
// `_oldColorChoice` is not touched: whoever commits a colour sets it separately, and previews
// depend on that.
std::int32_t ColorChooser::set_value(std::int32_t n) {
  _input->set_text(hexText(n));
  _value = hexValue(_input->get_text());
  invalidate();
  return n;
}

void ColorChooser::onChange(Event& event) {
  // The field's own event stops here, so that listeners hear only the chooser's event at the end,
  // when `_value` is already new.
  event.stopImmediatePropagation();
  const std::string typed = _input->get_text();
  if (!isHexText(typed)) {
    // Pasted text the field let through: the colour stays and the field shows it again.
    TRACE("WARNING: ColorChooser: \"" + typed + "\" is not a hexadecimal colour; the colour stays " +
          hexText(_value));
    _input->set_text(hexText(_value));
    return;
  }
  _value = hexValue(typed);
  // Only the case changes: "ff" becomes "FF" with the value 0x0000FF. Padding to six digits, as
  // hexText does, would rewrite an entry that is still being typed.
  std::string upper = typed;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  _input->set_text(upper);
  _oldColorChoice = _value;
  invalidate();
  dispatchEvent(std::make_shared<Event>(Event::CHANGE));
}

const std::shared_ptr<platform::display::DisplayObject>& ColorChooser::set_model(
    const std::shared_ptr<platform::display::DisplayObject>& m) {
  _model = m;
  if (m) {
    drawColors(m);
    if (!_usePopup) set_usePopup(true);
  } else {
    // After a null model get_model therefore returns this default picture, not null.
    _model = getDefaultModel();
    drawColors(_model);
    set_usePopup(false);
  }
  return m;
}

void ColorChooser::drawColors(const std::shared_ptr<platform::display::DisplayObject>& d) {
  const double w = std::floor(d->get_width());
  const double h = std::floor(d->get_height());
  // Written as a negated "all hold" test so that a NaN side, for which each comparison is false,
  // is refused too. After the floor a side of 0.9 is 0 and is refused as well.
  if (!(w >= 1 && h >= 1 && w <= kMaxPaletteSide && h <= kMaxPaletteSide)) {
    TRACE("WARNING: ColorChooser: a palette of " + platform::system::num::numberToString(w) + " x " +
          platform::system::num::numberToString(h) + " is not taken; the palette stays as it was");
    return;
  }
  // A snapshot: later changes of the model are not seen.
  _colors = std::make_shared<platform::display::BitmapData>(static_cast<int>(w), static_cast<int>(h), true,
                                                            0xFFFFFFFF);
  // Drawn over opaque white, so fully transparent parts of the model are picked as white.
  _colors->draw(d);
  _colorsContainer->removeChildren();
  _colorsContainer->addChild(std::make_shared<platform::display::Bitmap>(_colors));
  // The container's height has just changed, and the TOP position is worked out from it.
  placeColors();
}

ColorChooserAlign ColorChooser::set_popupAlign(ColorChooserAlign a) {
  _popupAlign = a;
  placeColors();
  return a;
}

bool ColorChooser::set_usePopup(bool b) {
  _usePopup = b;
  _swatch->set_buttonMode(b);
  _colorsContainer->set_buttonMode(b);
  // These listeners are built anew on each call, so the removal below relies on two made from the
  // same object and method counting as equal.
  const Listener browse = Listener::method(this, &ColorChooser::browseColorChoice);
  const Listener back = Listener::method(this, &ColorChooser::backToColorChoice);
  const Listener choose = Listener::method(this, &ColorChooser::setColorChoice);
  const Listener swatchClick = Listener::method(this, &ColorChooser::onSwatchClick);
  if (b) {
    _colorsContainer->addEventListener(MouseEvent::MOUSE_MOVE, browse);
    _colorsContainer->addEventListener(MouseEvent::MOUSE_OUT, back);
    _colorsContainer->addEventListener(MouseEvent::CLICK, choose);
    _swatch->addEventListener(MouseEvent::CLICK, swatchClick);
  } else {
    _colorsContainer->removeEventListener(MouseEvent::MOUSE_MOVE, browse);
    _colorsContainer->removeEventListener(MouseEvent::MOUSE_OUT, back);
    _colorsContainer->removeEventListener(MouseEvent::CLICK, choose);
    _swatch->removeEventListener(MouseEvent::CLICK, swatchClick);
  }
  return b;
}

void ColorChooser::displayColors() {
  // Worked out at each opening, because the chooser may have moved since the last one.
  placeColors();
  // Having a parent is what marks the palette as open; no separate flag is kept.
  if (const auto parent = _colorsContainer->get_parent()) {
    parent->removeChild(_colorsContainer);
    return;
  }
  const auto stage = findStage();
  if (!stage) {
    TRACE("WARNING: ColorChooser: not on a stage; the palette stays closed");
    return;
  }
  stage->addChild(_colorsContainer);  // on top of everything
}

void ColorChooser::placeColors() {
  // The chooser's position is in its parent's coordinates, while the palette sits directly on the
  // stage, hence the conversion. With the chooser at y = 200 and a palette 100 high, TOP gives 200
  // - 100 - 4 = 96 and BOTTOM gives 222.
  platform::geom::Point p{get_x(), get_y()};
  if (const auto parent = get_parent()) p = parent->localToGlobal(p);
  _colorsContainer->set_x(p.x);
  if (_popupAlign == ColorChooserAlign::TOP)
    _colorsContainer->set_y(p.y - _colorsContainer->get_height() - 4);
  else
    _colorsContainer->set_y(p.y + 22);
}

std::shared_ptr<platform::display::DisplayObject> ColorChooser::getDefaultModel() const {
  constexpr int kSide = 100;
  auto data = std::make_shared<platform::display::BitmapData>(kSide, kSide, true, 0xFFFFFFFF);
  const int stops = static_cast<int>(_defaultModelColors.size()) - 1;
  for (int x = 0; x < kSide; ++x) {
    // The colours evenly spread from left to right.
    const double at = static_cast<double>(x) / (kSide - 1) * stops;
    // In the last column `at` is exactly 8. Holding `i` at 7 keeps `i + 1` inside the list, and
    // `f` becomes 1, which is the last colour in full.
    const int i = std::min(static_cast<int>(at), stops - 1);
    const double f = at - i;
    double hue[3];
    for (int c = 0; c < 3; ++c) {
      const int shift = 16 - 8 * c;
      const double a = (_defaultModelColors[i] >> shift) & 0xFF;
      const double b = (_defaultModelColors[i + 1] >> shift) & 0xFF;
      hue[c] = a + (b - a) * f;
    }
    for (int y = 0; y < kSide; ++y) {
      // White at the top, the colour in the middle, black at the bottom.
      const double t = static_cast<double>(y) / (kSide - 1);
      std::uint32_t rgb = 0;
      for (const double channel : hue) {
        // A channel of 0 at t = 0.25 is halfway to white: 255 - 255 × 0.5 = 127.5, rounded to 128.
        // A channel of 200 at t = 0.75 is halfway to black: 100.
        const double v = t < 0.5 ? 255 + (channel - 255) * (t * 2) : channel * (1 - (t - 0.5) * 2);
        rgb = (rgb << 8) | static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L));
      }
      data->setPixel32(x, y, 0xFF000000u | rgb);
    }
  }
  auto model = std::make_shared<platform::display::Sprite>();
  model->addChild(std::make_shared<platform::display::Bitmap>(data));
  return model;
}

// On false `color` keeps what it held, so callers must test the result before using it.
bool ColorChooser::colorUnderPointer(std::int32_t& color) const {
  if (!_colors) return false;
  // floor matters just left of the palette and above it: -0.5 cast directly would become 0 and
  // count as inside, while floor makes it -1.
  const int x = static_cast<int>(std::floor(_colorsContainer->get_mouseX()));
  const int y = static_cast<int>(std::floor(_colorsContainer->get_mouseY()));
  if (x < 0 || y < 0 || x >= _colors->get_width() || y >= _colors->get_height()) return false;
  color = static_cast<std::int32_t>(_colors->getPixel32(x, y) & 0xFFFFFF);
  return true;
}

void ColorChooser::onSwatchClick(MouseEvent& event) {
  // Opening the palette attaches a stage click listener at once. Were this click to travel on to
  // the stage, that listener would toggle the palette shut again.
  event.stopImmediatePropagation();
  displayColors();
}

// Attached only while the palette is on the stage, so the toggle here closes it.
void ColorChooser::onStageClick(MouseEvent&) { displayColors(); }

void ColorChooser::browseColorChoice(MouseEvent&) {
  if (!colorUnderPointer(_tmpColorChoice)) return;
  set_value(_tmpColorChoice);
}

void ColorChooser::backToColorChoice(MouseEvent&) { set_value(_oldColorChoice); }

void ColorChooser::setColorChoice(MouseEvent&) {
  std::int32_t color = 0;
  if (!colorUnderPointer(color)) return;
  set_value(color);
  // Committed before the event goes out and the palette closes, so a mouse-out that comes with the
  // closing restores the new colour and not the previous one.
  _oldColorChoice = _value;
  dispatchEvent(std::make_shared<Event>(Event::CHANGE));
  // Closing takes the container off the stage, which cancels the stage click listener, so this
  // same click does not open the palette again further up.
  displayColors();
}

void ColorChooser::onColorsAddedToStage(Event&) {
  const auto stage = rootStage(*this);
  // When the chooser itself is on no stage, nothing is subscribed, and the cancel on removal has
  // nothing to end.
  if (stage) stageClickSub_ = stage->subscribe(MouseEvent::CLICK, Listener::method(this, &ColorChooser::onStageClick));
}

void ColorChooser::onColorsRemovedFromStage(Event&) { stageClickSub_.cancel(); }

}  // namespace com::corvix::components
