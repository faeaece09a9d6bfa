/*
 * Holds the interface's colours and sizes as static keys and fills them from one table, kRows,
 * which gives each key a start value and a cell per skin. reset() writes the start values while
 * the program's statics are set up; setStyle() later overwrites the keys the chosen skin has
 * values for and builds the slice sets from the result. The two textures and the font name are
 * made on first request and then kept. Since the textures are painted from the keys, a skin has to
 * be applied before they are first requested for its colours to show in them.
 */
#include "widgets/components/Style.hpp"

#include <cmath>
#include <iterator>
#include <optional>

#include "widgets/components/DinFont.hpp"
#include "widgets/components/NineSlice.hpp"

#include "base/RunState.hpp"
#include "platform/app/Application.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/Font.hpp"

namespace com::corvix::components {

using platform::display::BitmapData;

std::int32_t Style::TEXT_BACKGROUND;
std::int32_t Style::BACKGROUND;
std::int32_t Style::BUTTON_BACKGROUND;
std::int32_t Style::BUTTON_FOREGROUND;
std::int32_t Style::BUTTON_FACE;
std::int32_t Style::RADIO_BUTTON_FACE;
std::int32_t Style::INPUT_TEXT;
std::int32_t Style::DEFAULT_LABEL_COLOR;
std::int32_t Style::LABEL_TEXT;
std::int32_t Style::TEXT_HIGHLIGHT;
std::int32_t Style::DROPSHADOW;
std::int32_t Style::PANEL;
std::int32_t Style::PROGRESS_BAR;
std::int32_t Style::LIST_DEFAULT;
std::int32_t Style::LIST_ALTERNATE;
std::int32_t Style::LIST_SELECTED;
std::int32_t Style::LIST_ROLLOVER;
std::int32_t Style::TOOLTIP_BG;
std::shared_ptr<platform::geom::ColorTransform> Style::ICON_COLOR_XFORM;
std::int32_t Style::SELECT_AREA;
std::int32_t Style::LINK_THROUGH;
std::int32_t Style::LINK_ACTIVE;
std::int32_t Style::LINK_VALID;
std::int32_t Style::LINK_DELETE;
std::int32_t Style::LINK_TEXT;
std::int32_t Style::LINK_PENDING;
std::int32_t Style::PORT_THROUGH;
std::int32_t Style::PORT_TERMINAL;
std::int32_t Style::PORT_BORDER;
std::int32_t Style::PORT_OUTLINE;
std::int32_t Style::PORT_SIZE;
std::int32_t Style::WORKBENCH;
std::int32_t Style::SELECT_RECT_OUTLINE;
std::int32_t Style::SELECT_RECT_FILL;
std::int32_t Style::MULTISELECT_OUTLINE;
bool Style::embedFonts;
std::int32_t Style::fontSize;
std::int32_t Style::HIGHLIGHT1;
std::int32_t Style::BUTTON_HL;
std::int32_t Style::SMED;
std::int32_t Style::SLIGHT;
std::int32_t Style::ACTIVE;
std::int32_t Style::VERY_DARK;
std::int32_t Style::LINK_TYPE_TEXT;
std::int32_t Style::LINK_TYPE_LIST;
std::int32_t Style::toolbarColor;
std::int32_t Style::BG_TEXTURE_LIGHT;
std::int32_t Style::BG_TEXTURE_DARK;
std::int32_t Style::BG_GRID;
std::int32_t Style::PAPER_TEXTURE_LIGHT;
std::int32_t Style::PAPER_TEXTURE_DARK;
std::int32_t Style::CURSOR;
std::int32_t Style::GREEN;
std::shared_ptr<NineSlice> Style::darkSlices;
std::shared_ptr<NineSlice> Style::veryDarkSlices;
std::shared_ptr<NineSlice> Style::medSlices;
std::shared_ptr<NineSlice> Style::lightSlices;
std::shared_ptr<NineSlice> Style::buttonSlices;
std::optional<std::string> Style::_fontName;
// Statics in one source file are initialised in order of definition. This string may need a
// constructor at run time, so it has to stand above startValues, whose reset() assigns to it.
std::string Style::BITMAP_FONT;
double Style::BITMAP_FONT_SIZE;
std::shared_ptr<BitmapData> Style::_backgroundTex;
std::shared_ptr<BitmapData> Style::_paperTex;

namespace {
// Registers the same function that fills the keys at start-up, so a later reset gives the same
// state as a fresh start.
const platform::system::ResetRegistration resetOfStyle{"com::corvix::components::Style", &Style::reset};
}  // namespace

namespace {

// Runs the start values once at program start, before anything can read the table.
struct StartValues {
  // kRows and kSliceRows stand further down, but they are constexpr and so hold their contents
  // before this constructor runs.
  StartValues() { Style::reset(); }
} startValues;

// With no current application the scale counts as 1.0, which leads setStyle() to the 1x font.
double windowScale() {
  auto* app = platform::app::Application::current();
  return app ? app->displayScale() : 1.0;
}

// A skin's cell for one key: left alone, a value, or the value another key has once the skin's own
// values are in.
struct Cell {
  // Kind decides which field counts: value for Value, other for SameAs, neither for Keep.
  enum Kind { Keep, Value, SameAs } kind = Keep;
  std::int32_t value = 0;
  const std::int32_t* other = nullptr;
};
// Leaves the value in force, which need not be the start value: a key changed by an earlier skin
// stays changed until reset().
constexpr Cell keep{};
// An explicit v(0) writes black, unlike keep, which writes nothing.
constexpr Cell v(std::int32_t value) { return {Cell::Value, value, nullptr}; }
// Stores the address of the other key, not its value, because the table is fixed at compile time
// while the keys change at run time.
constexpr Cell eq(const std::int32_t* other) { return {Cell::SameAs, 0, other}; }

struct Skin {
  const char* name;
  // Paints every icon in this colour (keeping its alpha); none keeps the icons' own colours.
  std::optional<std::int32_t> iconTint;
};
// Compared in this order, case-sensitive; a row's cells are in the same order.
const Skin kSkins[] = {{Style::SKIN_DRACULA, std::nullopt}, {Style::SKIN_ZEMBRIX, std::nullopt},
                       {Style::SKIN_NORDIC, 0x5E81AC}};
// Sizes the cell array of each row. If a skin is added to kSkins, a row without a cell for it
// still compiles: the absent cell takes Cell's defaults and acts as keep.
constexpr std::size_t kSkinCount = std::size(kSkins);

// reset() and setStyle() reach the keys only through these pointers, so a new colour or size key
// needs a row here; without one it stays at 0, the value static integers begin with.
struct Row {
  std::int32_t* key;
  std::int32_t start;
  Cell skins[kSkinCount];
};

// Every colour and size key in declaration order: its start value and what each skin gives it.
constexpr Row kRows[] = {
    {&Style::TEXT_BACKGROUND, 0xFFFFFF, {v(0x555555), v(0x555555), v(0x555555)}},
    {&Style::BACKGROUND, 0xCCCCCC, {v(0x282A36), v(0x2E3440), v(0xECEFF4)}},
    {&Style::BUTTON_BACKGROUND, 0xCCCCCC, {v(0x44475A), v(0x434C5E), v(0xD8DEE9)}},
    {&Style::BUTTON_FOREGROUND, 0xABB4C8, {v(0x50FA7B), v(0x88C0D0), keep}},
    {&Style::BUTTON_FACE, 0xFFFFFF, {v(0x44475A), v(0x434C5E), v(0xD8DEE9)}},
    {&Style::RADIO_BUTTON_FACE, 0xFFFFFF, {v(0x50FA7B), v(0x74B9FF), v(0x5E81AC)}},
    {&Style::INPUT_TEXT, 0x333333, {v(0xFF79C6), v(0xECEFF4), v(0x3B4252)}},
    {&Style::DEFAULT_LABEL_COLOR, 0xFFFFFF, {keep, keep, v(0x5E81AC)}},
    {&Style::LABEL_TEXT, 0x666666, {v(0xF8F8F2), v(0xFFFFFF), v(0x434C5E)}},
    {&Style::TEXT_HIGHLIGHT, 0x666666, {v(0x44475A), v(0x434C5E), v(0xD8DEE9)}},
    {&Style::DROPSHADOW, 0x000000, {keep, keep, keep}},
    {&Style::PANEL, 0xF3F3F3, {v(0x282A36), v(0x4C566A), v(0xE5E9F0)}},
    {&Style::PROGRESS_BAR, 0xFFFFFF, {v(0x50FA7B), v(0x74B9FF), v(0x5E81AC)}},
    {&Style::LIST_DEFAULT, 0xFFFFFF, {v(0x3B4252), v(0x3B4252), v(0xE5E9F0)}},
    {&Style::LIST_ALTERNATE, 0xF3F3F3, {keep, keep, v(0xECEFF4)}},
    {&Style::LIST_SELECTED, 0xCCCCCC, {v(0x626E85), v(0x626E85), v(0xEBCB8B)}},
    {&Style::LIST_ROLLOVER, 0xDDDDDD, {v(0x4C566A), v(0x4C566A), v(0x88C0D0)}},
    {&Style::TOOLTIP_BG, 0x000000, {eq(&Style::VERY_DARK), eq(&Style::VERY_DARK), v(0xECEFF4)}},
    {&Style::SELECT_AREA, 0, {v(0x50FA7B), v(0x74B9FF), v(0x5E81AC)}},
    {&Style::LINK_THROUGH, 0x999999, {v(0xBD93F9), v(0xE5E9F0), keep}},
    {&Style::LINK_ACTIVE, 0xECEFF4, {v(0xF1FA8C), v(0xFFEAA7), keep}},
    {&Style::LINK_VALID, 0x00FF00, {v(0x50FA7B), v(0x00B894), keep}},
    {&Style::LINK_DELETE, 0xFF0000, {v(0xFF5555), v(0xE17055), keep}},
    {&Style::LINK_TEXT, 0x47AFF8, {v(0x434C5E), v(0x434C5E), keep}},
    {&Style::LINK_PENDING, 0xABABAB, {v(0xBD93F9), v(0x74B9FF), keep}},
    {&Style::PORT_THROUGH, 0xBDD4DE, {v(0xBD93F9), v(0xE5E9F0), keep}},
    {&Style::PORT_TERMINAL, 0x083868, {v(0xFF0000), v(0xA9B5CC), keep}},
    {&Style::PORT_BORDER, 0x446D85, {v(0xD8DEE9), v(0xD8DEE9), keep}},
    {&Style::PORT_OUTLINE, 5, {v(2), v(2), keep}},
    {&Style::PORT_SIZE, 6, {keep, keep, keep}},
    {&Style::WORKBENCH, 0x69D2E7, {v(0x282A36), v(0x091726), keep}},
    {&Style::SELECT_RECT_OUTLINE, 0x74B9FF, {keep, keep, keep}},
    {&Style::SELECT_RECT_FILL, 0x74B9FF, {keep, keep, keep}},
    {&Style::MULTISELECT_OUTLINE, 0xE8A500, {keep, keep, keep}},
    {&Style::fontSize, 13, {keep, keep, keep}},
    {&Style::HIGHLIGHT1, 0x47AFF8, {v(0x50FA7B), v(0x74B9FF), v(0x5E81AC)}},
    {&Style::BUTTON_HL, 0x4892C6, {v(0xBD93F9), v(0x74B9FF), v(0x88C0D0)}},
    {&Style::SMED, 0x313236, {v(0x44475A), v(0x434C5E), v(0xD8DEE9)}},
    {&Style::SLIGHT, 0x363D44, {keep, v(0x4C566A), v(0xE5E9F0)}},
    {&Style::ACTIVE, 0xF9EDA3, {keep, keep, keep}},
    {&Style::VERY_DARK, 0x161E2C, {keep, keep, v(0xECEFF4)}},
    {&Style::LINK_TYPE_TEXT, 0xAC8BF6, {v(0xFF79C6), keep, keep}},
    {&Style::LINK_TYPE_LIST, 0xA0E96A, {v(0x50FA7B), keep, keep}},
    {&Style::toolbarColor, 0, {eq(&Style::BACKGROUND), eq(&Style::BUTTON_BACKGROUND), eq(&Style::BUTTON_BACKGROUND)}},
    {&Style::BG_TEXTURE_LIGHT, 0x4E566A, {v(0x4D5168), keep, v(0x88C0D0)}},
    {&Style::BG_TEXTURE_DARK, 0x4A5264, {v(0x404457), keep, v(0x8BAAC9)}},
    {&Style::BG_GRID, 0x6B7B96, {v(0x282A36), keep, v(0x5E81AC)}},
    {&Style::PAPER_TEXTURE_LIGHT, 0x17181E, {keep, keep, v(0xE5E9F0)}},
    {&Style::PAPER_TEXTURE_DARK, 0x262931, {keep, keep, v(0xD8DEE9)}},
    {&Style::CURSOR, 0xE8A500, {v(0xFFB86C), keep, v(0xEBCB8B)}},
    {&Style::GREEN, 0x00FF00, {keep, keep, v(0xA3BE8C)}},
};

// Holds the address of the colour key, so makeSlices() reads the colour in force at the time of
// the call.
struct SliceRow {
  std::shared_ptr<NineSlice>* slices;
  const std::int32_t* color;
  int size;
  int radius;
};

// Made anew by every skin, in this order, from the colours the skin left.
constexpr SliceRow kSliceRows[] = {
    {&Style::darkSlices, &Style::BACKGROUND, 10, 10},      {&Style::veryDarkSlices, &Style::VERY_DARK, 10, 10},
    {&Style::medSlices, &Style::BUTTON_BACKGROUND, 8, 8},  {&Style::lightSlices, &Style::BUTTON_FOREGROUND, 8, 8},
    {&Style::buttonSlices, &Style::BUTTON_HL, 8, 8},
};

// Assigns new objects and leaves the old ones untouched, so a caller that kept a pointer to an
// earlier set still holds that earlier set.
void makeSlices() {
  for (const SliceRow& r : kSliceRows) *r.slices = std::make_shared<NineSlice>(*r.color, r.size, r.radius);
}

}  // namespace

// Needs no particular earlier state, so it serves both the first fill and any later reset. No
// slice set or texture is built here.
void Style::reset() {
  for (const Row& r : kRows) *r.key = r.start;
  // Null marks the sets as not yet made, which setStyle() tests when it is given an unknown name.
  for (const SliceRow& r : kSliceRows) *r.slices = nullptr;
  ICON_COLOR_XFORM = nullptr;
  embedFonts = true;
  BITMAP_FONT = "din_ui";
  BITMAP_FONT_SIZE = 1.0;
  // With the name cleared, the next get_fontName() registers a font again and takes its name.
  _fontName.reset();
  _backgroundTex = nullptr;
  _paperTex = nullptr;
}

// Works in a fixed order: font, skin lookup, plain values, slice sets, copied values, icon tint.
// The font comes before the lookup so that an unknown name still gets one that fits the display.
void Style::setStyle(const std::string& style) {
  // The switch is at exactly 2: a scale of 1.5 still takes the 1x font at size 1.0, while 2.0
  // takes the 2x font at size 0.5.
  if (windowScale() < 2) {
    BITMAP_FONT = "din_ui-1x";
    BITMAP_FONT_SIZE = 1.0;
  } else {
    BITMAP_FONT = "din_ui-2x";
    BITMAP_FONT_SIZE = 0.5;
  }

  // The index found here also selects the cell in each row: "nordic" stops at 2. An unknown name
  // runs on to 3, which is past the last cell, so that case must return before the table is read.
  std::size_t skin = 0;
  while (skin < kSkinCount && style != kSkins[skin].name) ++skin;
  // Testing darkSlices alone is enough in this branch, because makeSlices() fills all five sets
  // together and reset() clears them together.
  if (skin == kSkinCount) {
    TRACE("Error: invalid skin found");
    // Widgets draw their faces from the slice sets: without a skin they take the colours in force.
    if (!darkSlices) makeSlices();
    return;
  }
  // First pass: only plain values are written, so that each key a SameAs cell may refer to is
  // final before it is copied.
  for (const Row& r : kRows)
    if (r.skins[skin].kind == Cell::Value) *r.key = r.skins[skin].value;
  // Runs before the SameAs pass, which is fine while the five slice colours have only plain or
  // keep cells. If one of them were given an eq cell, its slices would be made from the colour
  // before the copy.
  makeSlices();
  // Second pass: under "nordic", toolbarColor takes the 0xD8DEE9 just written to
  // BUTTON_BACKGROUND. TOOLTIP_BG shows why one pass won't do: its row comes before VERY_DARK, so
  // it could copy a value that is about to change. An eq cell should not point at a key that
  // itself has an eq cell, as the result would then depend on row order.
  for (const Row& r : kRows)
    if (r.skins[skin].kind == Cell::SameAs) *r.key = *r.skins[skin].other;
  // A skin without a tint leaves the transform as it was; only reset() sets it back to null.
  if (kSkins[skin].iconTint) {
    ICON_COLOR_XFORM = std::make_shared<platform::geom::ColorTransform>();
    ICON_COLOR_XFORM->set_color(*kSkins[skin].iconTint);
  }
}

// The reference points at the stored name, so it shows a later set_fontName() and must not be used
// after reset().
const std::string& Style::get_fontName() {
  if (!_fontName) {
    auto font = std::make_shared<DinFont>();
    platform::text::Font::registerFont(font);
    _fontName = font->get_fontName();
  }
  return *_fontName;
}

// A name set before the first read keeps get_fontName() from registering the embedded font at all.
// An empty string counts as set too, since the test is for a missing value.
const std::string& Style::set_fontName(const std::string& value) {
  _fontName = value;
  return *_fontName;
}

// The kept tile has the cell size, density and colours of the call that built it; later changes to
// them show only after reset().
std::shared_ptr<BitmapData> Style::get_background() {
  if (_backgroundTex) return _backgroundTex;
  const std::int32_t size = platform::system::num::toInt(RunState::cellSize * RunState::screenDensity);
  if (size <= 0) {
    // A cell size of 0 would make an empty bitmap: keep a one-pixel tile and let a later call build the real one.
    TRACE("[WARN] Style: no background tile for cell size " + std::to_string(size));
    // Returned without being stored in _backgroundTex, so the next call tries again. The
    // 0xFF000000 part makes the colour opaque.
    return std::make_shared<BitmapData>(1, 1, false, 0xFF000000u | static_cast<std::uint32_t>(BG_TEXTURE_LIGHT));
  }
  auto bitmap = std::make_shared<BitmapData>(size, size, false, 0xFFFFFFFF);
  auto shape = std::make_shared<platform::display::Shape>();
  auto& g = shape->get_graphics();
  const double s = size, half = s / 2;
  g.beginFill(static_cast<std::uint32_t>(BG_TEXTURE_LIGHT));
  g.drawRect(0, 0, s, s);
  g.endFill();
  // The dark colour goes over the full light square in two opposite quarters, which gives a 2 x 2
  // checker. At size 32 each quarter is 16 pixels wide.
  g.beginFill(static_cast<std::uint32_t>(BG_TEXTURE_DARK));
  g.drawRect(0, 0, half, half);
  // The last two arguments are width and height, so at size 32 this rectangle runs from 16 to 48;
  // the bitmap's edge cuts it to the lower right quarter.
  g.drawRect(half, half, s, s);
  g.endFill();
  // Set only after the fills, so the rectangles get no outline. The lines cross in the middle of
  // the tile, along the checker's inner edges.
  g.lineStyle(0.5, static_cast<std::uint32_t>(BG_GRID), 1);
  g.moveTo(half, 0);
  g.lineTo(half, s);
  g.moveTo(0, half);
  g.lineTo(s, half);
  bitmap->draw(std::static_pointer_cast<platform::display::DisplayObject>(shape));
  _backgroundTex = bitmap;
  return _backgroundTex;
}

// Kept like the background tile, but its size is fixed, so it depends on the two paper colours
// alone.
std::shared_ptr<BitmapData> Style::get_paperTex() {
  if (_paperTex) return _paperTex;
  auto bitmap = std::make_shared<BitmapData>(2, 2, false, 0xFFFFFFFF);
  auto shape = std::make_shared<platform::display::Shape>();
  auto& g = shape->get_graphics();
  g.beginFill(static_cast<std::uint32_t>(PAPER_TEXTURE_LIGHT));
  g.drawRect(0, 0, 2, 2);
  g.endFill();
  // Pixels (0,0) and (1,1) become dark and the other two stay light; the second rectangle reaches
  // past the bitmap and is cut off.
  g.beginFill(static_cast<std::uint32_t>(PAPER_TEXTURE_DARK));
  g.drawRect(0, 0, 1, 1);
  g.drawRect(1, 1, 2, 2);
  g.endFill();
  bitmap->draw(std::static_pointer_cast<platform::display::DisplayObject>(shape));
  _paperTex = bitmap;
  return _paperTex;
}

}  // namespace com::corvix::components
