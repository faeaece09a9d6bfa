/*
 * Holds the widget kit's shared colours, sizes and bitmap font choice as changeable statics, and
 * builds two small textures from them. reset writes the start values, once at program start and
 * again whenever the registered reset runs; setStyle then overwrites part of the table for one of
 * three skins. The textures are built on first request from the colours of that moment and cached
 * until reset, so a skin has to be chosen before they are first asked for.
 */
#include "com/corvix/components/Style.hpp"

#include <cmath>

#include "app/RunState.hpp"
#include "platform/app/Application.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Shape.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace com::corvix::components {

using platform::display::BitmapData;

// The definitions carry no values: the numbers live in reset, so program start and a later reset
// give the same table. A new entry needs a line there too. Colours are written as 0xRRGGBB,
// without an alpha byte.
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
// Null after reset, and only the SKIN_NORDIC branch of setStyle makes one, so readers have to
// allow for null.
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
std::string Style::BITMAP_FONT;
double Style::BITMAP_FONT_SIZE;
std::shared_ptr<BitmapData> Style::_backgroundTex;
std::shared_ptr<BitmapData> Style::_paperTex;

namespace {
const platform::system::ResetRegistration resetOfStyle{"com::corvix::components::Style", &Style::reset};
}  // namespace

namespace {

// Runs the start values once at program start, before anything can read the table.
struct StartValues {
  // Static objects of one source file are constructed from top to bottom, so the strings and
  // pointers defined above exist before reset assigns to them.
  StartValues() { Style::reset(); }
} startValues;

// The window's display scale: device pixels per window pixel.
double windowScale() {
  // With no application, or a window without width, the scale counts as 1, which also avoids
  // dividing by zero. The cast comes before the division to keep fractions: 1200 drawable pixels
  // over a width of 800 give 1.5, not 1.
  auto* app = platform::app::Application::current();
  if (!app || app->windowWidth() <= 0) return 1.0;
  return static_cast<double>(app->drawableWidth()) / app->windowWidth();
}

}  // namespace

// Goes back to the start values and not to the last skin, so a caller who wants a skin runs
// setStyle again afterwards.
void Style::reset() {
  TEXT_BACKGROUND = 0xFFFFFF;
  BACKGROUND = 0xCCCCCC;
  BUTTON_BACKGROUND = 0xCCCCCC;
  BUTTON_FOREGROUND = 0xABB4C8;
  BUTTON_FACE = 0xFFFFFF;
  RADIO_BUTTON_FACE = 0xFFFFFF;
  INPUT_TEXT = 0x333333;
  DEFAULT_LABEL_COLOR = 0xFFFFFF;
  LABEL_TEXT = 0x666666;
  TEXT_HIGHLIGHT = 0x666666;
  DROPSHADOW = 0x000000;
  PANEL = 0xF3F3F3;
  PROGRESS_BAR = 0xFFFFFF;
  LIST_DEFAULT = 0xFFFFFF;
  LIST_ALTERNATE = 0xF3F3F3;
  LIST_SELECTED = 0xCCCCCC;
  LIST_ROLLOVER = 0xDDDDDD;
  TOOLTIP_BG = 0x000000;
  ICON_COLOR_XFORM = nullptr;
  SELECT_AREA = 0;
  LINK_THROUGH = 0x999999;
  LINK_ACTIVE = 0xECEFF4;
  LINK_VALID = 0x00FF00;
  LINK_DELETE = 0xFF0000;
  LINK_TEXT = 0x47AFF8;
  LINK_PENDING = 0xABABAB;
  PORT_THROUGH = 0xBDD4DE;
  PORT_TERMINAL = 0x083868;
  PORT_BORDER = 0x446D85;
  PORT_OUTLINE = 5;
  PORT_SIZE = 6;
  WORKBENCH = 0x69D2E7;
  SELECT_RECT_OUTLINE = 0x74B9FF;
  SELECT_RECT_FILL = 0x74B9FF;
  MULTISELECT_OUTLINE = 0xE8A500;
  embedFonts = true;
  fontSize = 13;
  HIGHLIGHT1 = 0x47AFF8;
  BUTTON_HL = 0x4892C6;
  SMED = 0x313236;
  SLIGHT = 0x363D44;
  ACTIVE = 0xF9EDA3;
  VERY_DARK = 0x161E2C;
  LINK_TYPE_TEXT = 0xAC8BF6;
  LINK_TYPE_LIST = 0xA0E96A;
  toolbarColor = 0;
  BG_TEXTURE_LIGHT = 0x4E566A;
  BG_TEXTURE_DARK = 0x4A5264;
  BG_GRID = 0x6B7B96;
  PAPER_TEXTURE_LIGHT = 0x17181E;
  PAPER_TEXTURE_DARK = 0x262931;
  CURSOR = 0xE8A500;
  GREEN = 0x00FF00;
  // This name has no scale suffix; it stands until setStyle picks the 1x or the 2x font.
  BITMAP_FONT = "din_ui";
  BITMAP_FONT_SIZE = 1.0;
  // Dropping the cached textures makes the next request build them from the colours then in the
  // table.
  _backgroundTex = nullptr;
  _paperTex = nullptr;
}

// A branch writes only the entries it lists, and the others keep the values they have.
// SKIN_ZEMBRIX, for instance, lists no CURSOR, so after a reset that stays 0xE8A500.
void Style::setStyle(const std::string& style) {
  // Chosen before the skin is looked at, so the font follows the display whatever the name is. A
  // scale of 1.5 still takes the 1x font; from 2 upwards the 2x font is paired with a size of 0.5.
  if (windowScale() < 2) {
    BITMAP_FONT = "din_ui-1x";
    BITMAP_FONT_SIZE = 1.0;
  } else {
    BITMAP_FONT = "din_ui-2x";
    BITMAP_FONT_SIZE = 0.5;
  }

  if (style == SKIN_DRACULA) {
    TEXT_BACKGROUND = 0x555555;
    BACKGROUND = 0x282A36;
    BUTTON_BACKGROUND = 0x44475A;
    BUTTON_FOREGROUND = 0x50FA7B;
    BUTTON_FACE = 0x44475A;
    RADIO_BUTTON_FACE = 0x50FA7B;
    INPUT_TEXT = 0xFF79C6;
    LABEL_TEXT = 0xF8F8F2;
    TEXT_HIGHLIGHT = 0x44475A;
    PANEL = 0x282A36;
    PROGRESS_BAR = 0x50FA7B;
    LIST_DEFAULT = 0x3B4252;
    LIST_SELECTED = 0x626E85;
    LIST_ROLLOVER = 0x4C566A;
    SELECT_AREA = 0x50FA7B;
    LINK_THROUGH = 0xBD93F9;
    LINK_ACTIVE = 0xF1FA8C;
    LINK_VALID = 0x50FA7B;
    LINK_DELETE = 0xFF5555;
    LINK_TEXT = 0x434C5E;
    LINK_PENDING = 0xBD93F9;
    PORT_THROUGH = 0xBD93F9;
    PORT_TERMINAL = 0xFF0000;
    PORT_BORDER = 0xD8DEE9;
    PORT_OUTLINE = 2;
    WORKBENCH = 0x282A36;
    HIGHLIGHT1 = 0x50FA7B;
    BUTTON_HL = 0xBD93F9;
    SMED = 0x44475A;
    LINK_TYPE_TEXT = 0xFF79C6;
    LINK_TYPE_LIST = 0x50FA7B;
    BG_TEXTURE_LIGHT = 0x4D5168;
    BG_TEXTURE_DARK = 0x404457;
    BG_GRID = 0x282A36;
    CURSOR = 0xFFB86C;
    // The slice sets are made here from these colours once the widget kit has them.
    toolbarColor = BACKGROUND;
    // This branch does not set VERY_DARK, so the tooltip takes the value already in the table,
    // 0x161E2C after a reset.
    TOOLTIP_BG = VERY_DARK;
  } else if (style == SKIN_ZEMBRIX) {
    TEXT_BACKGROUND = 0x555555;
    BACKGROUND = 0x2E3440;
    BUTTON_BACKGROUND = 0x434C5E;
    BUTTON_FOREGROUND = 0x88C0D0;
    BUTTON_FACE = 0x434C5E;
    RADIO_BUTTON_FACE = 0x74B9FF;
    INPUT_TEXT = 0xECEFF4;
    LABEL_TEXT = 0xFFFFFF;
    TEXT_HIGHLIGHT = 0x434C5E;
    PANEL = 0x4C566A;
    PROGRESS_BAR = 0x74B9FF;
    LIST_DEFAULT = 0x3B4252;
    LIST_SELECTED = 0x626E85;
    LIST_ROLLOVER = 0x4C566A;
    SELECT_AREA = 0x74B9FF;
    LINK_THROUGH = 0xE5E9F0;
    LINK_ACTIVE = 0xFFEAA7;
    LINK_VALID = 0x00B894;
    LINK_DELETE = 0xE17055;
    LINK_TEXT = 0x434C5E;
    LINK_PENDING = 0x74B9FF;
    PORT_THROUGH = 0xE5E9F0;
    PORT_TERMINAL = 0xA9B5CC;
    PORT_BORDER = 0xD8DEE9;
    PORT_OUTLINE = 2;
    WORKBENCH = 0x091726;
    HIGHLIGHT1 = 0x74B9FF;
    BUTTON_HL = 0x74B9FF;
    SMED = 0x434C5E;
    SLIGHT = 0x4C566A;
    // Copies the colour assigned earlier in this branch, 0x434C5E, so it has to stay below that
    // assignment. A later change to BUTTON_BACKGROUND does not carry over.
    toolbarColor = BUTTON_BACKGROUND;
    TOOLTIP_BG = VERY_DARK;
  } else if (style == SKIN_NORDIC) {
    TEXT_BACKGROUND = 0x555555;
    BACKGROUND = 0xECEFF4;
    BUTTON_BACKGROUND = 0xD8DEE9;
    BUTTON_FACE = 0xD8DEE9;
    RADIO_BUTTON_FACE = 0x5E81AC;
    INPUT_TEXT = 0x3B4252;
    DEFAULT_LABEL_COLOR = 0x5E81AC;
    LABEL_TEXT = 0x434C5E;
    TEXT_HIGHLIGHT = 0xD8DEE9;
    PANEL = 0xE5E9F0;
    PROGRESS_BAR = 0x5E81AC;
    LIST_DEFAULT = 0xE5E9F0;
    LIST_ALTERNATE = 0xECEFF4;
    LIST_SELECTED = 0xEBCB8B;
    LIST_ROLLOVER = 0x88C0D0;
    SELECT_AREA = 0x5E81AC;
    HIGHLIGHT1 = 0x5E81AC;
    BUTTON_HL = 0x88C0D0;
    SMED = 0xD8DEE9;
    SLIGHT = 0xE5E9F0;
    // A pale colour in spite of the entry's name, equal to this skin's BACKGROUND and TOOLTIP_BG.
    VERY_DARK = 0xECEFF4;
    BG_TEXTURE_LIGHT = 0x88C0D0;
    BG_TEXTURE_DARK = 0x8BAAC9;
    BG_GRID = 0x5E81AC;
    PAPER_TEXTURE_LIGHT = 0xE5E9F0;
    PAPER_TEXTURE_DARK = 0xD8DEE9;
    CURSOR = 0xEBCB8B;
    GREEN = 0xA3BE8C;
    toolbarColor = BUTTON_BACKGROUND;
    TOOLTIP_BG = 0xECEFF4;
    // Paints the icon's pixels in one colour, keeping their alpha.
    ICON_COLOR_XFORM = std::make_shared<platform::geom::ColorTransform>();
    ICON_COLOR_XFORM->set_color(0x5E81AC);
  } else {
    // An unknown name leaves the colours as they were, but the font has already been set above.
    TRACE("Error: invalid skin found");
  }
}

std::shared_ptr<BitmapData> Style::get_background() {
  if (_backgroundTex) return _backgroundTex;
  // The cell size and density are read only while nothing is cached: a tile once built keeps its
  // size until reset, even if either changes.
  const std::int32_t size = platform::system::num::toInt(RunState::cellSize * RunState::screenDensity);
  if (size <= 0) {
    // A cell size of 0 would make an empty bitmap: keep a one-pixel tile and let a later call build the real one.
    TRACE("[WARN] Style: no background tile for cell size " + std::to_string(size));
    // The table's colours have no alpha byte, so a fully opaque one is added for the bitmap's
    // fill.
    return std::make_shared<BitmapData>(1, 1, false, 0xFF000000u | static_cast<std::uint32_t>(BG_TEXTURE_LIGHT));
  }
  auto bitmap = std::make_shared<BitmapData>(size, size, false, 0xFFFFFFFF);
  auto shape = std::make_shared<platform::display::Shape>();
  auto& g = shape->get_graphics();
  const double s = size, half = s / 2;
  g.beginFill(static_cast<std::uint32_t>(BG_TEXTURE_LIGHT));
  g.drawRect(0, 0, s, s);
  g.endFill();
  g.beginFill(static_cast<std::uint32_t>(BG_TEXTURE_DARK));
  g.drawRect(0, 0, half, half);
  // Width and height are s, not half, so the rectangle runs past the tile and the bitmap's edge
  // cuts it. For a tile of 20 it starts at (10, 10) and only 10 by 10 of it shows. With the square
  // before it, two opposite quarters are dark and the other two stay light.
  g.drawRect(half, half, s, s);
  g.endFill();
  // Comes after the fills so that the lines lie on top. They cross in the middle of the tile and
  // not along its edges, so in a repeated pattern they are one tile apart and no line is split
  // between neighbours.
  g.lineStyle(0.5, static_cast<std::uint32_t>(BG_GRID), 1);
  g.moveTo(half, 0);
  g.lineTo(half, s);
  g.moveTo(0, half);
  g.lineTo(s, half);
  bitmap->draw(std::static_pointer_cast<platform::display::DisplayObject>(shape));
  // Stored only once the drawing is complete; the early return for an unusable size never gets
  // here.
  _backgroundTex = bitmap;
  return _backgroundTex;
}

std::shared_ptr<BitmapData> Style::get_paperTex() {
  // Depends on no cell size, unlike the background tile, so the first call can always build and
  // cache it.
  if (_paperTex) return _paperTex;
  auto bitmap = std::make_shared<BitmapData>(2, 2, false, 0xFFFFFFFF);
  auto shape = std::make_shared<platform::display::Shape>();
  auto& g = shape->get_graphics();
  g.beginFill(static_cast<std::uint32_t>(PAPER_TEXTURE_LIGHT));
  g.drawRect(0, 0, 2, 2);
  g.endFill();
  g.beginFill(static_cast<std::uint32_t>(PAPER_TEXTURE_DARK));
  g.drawRect(0, 0, 1, 1);
  // As in the background tile, the bitmap's edge cuts this rectangle, here to the single pixel (1,
  // 1). Pixels (0, 0) and (1, 1) end up dark and the other two light, a one-pixel checkerboard
  // when repeated.
  g.drawRect(1, 1, 2, 2);
  g.endFill();
  bitmap->draw(std::static_pointer_cast<platform::display::DisplayObject>(shape));
  _paperTex = bitmap;
  return _paperTex;
}

}  // namespace com::corvix::components
