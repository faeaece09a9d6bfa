#pragma once
// The theme table of the whole interface: start values at program start, then one skin applied during
// start-up. Widgets read the keys when they draw.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/geom/ColorTransform.hpp"

namespace platform::display {
class BitmapData;
}

namespace com::corvix::components {

class NineSlice;

class Style {
 public:
  static constexpr const char* SKIN_ZEMBRIX = "zembrix";
  static constexpr const char* SKIN_DRACULA = "dracula";
  static constexpr const char* SKIN_NORDIC = "nordic";

  // Colours (0xRRGGBB) and sizes, in declaration order.
  static std::int32_t TEXT_BACKGROUND;
  static std::int32_t BACKGROUND;
  static std::int32_t BUTTON_BACKGROUND;
  static std::int32_t BUTTON_FOREGROUND;
  static std::int32_t BUTTON_FACE;
  static std::int32_t RADIO_BUTTON_FACE;
  static std::int32_t INPUT_TEXT;
  static std::int32_t DEFAULT_LABEL_COLOR;
  static std::int32_t LABEL_TEXT;
  static std::int32_t TEXT_HIGHLIGHT;
  static std::int32_t DROPSHADOW;
  static std::int32_t PANEL;
  static std::int32_t PROGRESS_BAR;
  static std::int32_t LIST_DEFAULT;
  static std::int32_t LIST_ALTERNATE;
  static std::int32_t LIST_SELECTED;
  static std::int32_t LIST_ROLLOVER;
  static std::int32_t TOOLTIP_BG;
  // Null: icons keep their own colours.
  static std::shared_ptr<platform::geom::ColorTransform> ICON_COLOR_XFORM;
  static std::int32_t SELECT_AREA;
  static std::int32_t LINK_THROUGH;
  static std::int32_t LINK_ACTIVE;
  static std::int32_t LINK_VALID;
  static std::int32_t LINK_DELETE;
  static std::int32_t LINK_TEXT;
  static std::int32_t LINK_PENDING;
  static std::int32_t PORT_THROUGH;
  static std::int32_t PORT_TERMINAL;
  static std::int32_t PORT_BORDER;
  static std::int32_t PORT_OUTLINE;
  static std::int32_t PORT_SIZE;
  static std::int32_t WORKBENCH;
  static std::int32_t SELECT_RECT_OUTLINE;
  static std::int32_t SELECT_RECT_FILL;
  static std::int32_t MULTISELECT_OUTLINE;
  static bool embedFonts;
  static std::int32_t fontSize;
  static std::int32_t HIGHLIGHT1;
  static std::int32_t BUTTON_HL;
  static std::int32_t SMED;
  static std::int32_t SLIGHT;
  static std::int32_t ACTIVE;
  static std::int32_t VERY_DARK;
  static std::int32_t LINK_TYPE_TEXT;
  static std::int32_t LINK_TYPE_LIST;
  static std::int32_t toolbarColor;
  static std::int32_t BG_TEXTURE_LIGHT;
  static std::int32_t BG_TEXTURE_DARK;
  static std::int32_t BG_GRID;
  static std::int32_t PAPER_TEXTURE_LIGHT;
  static std::int32_t PAPER_TEXTURE_DARK;
  static std::int32_t CURSOR;
  static std::int32_t GREEN;

  // The slice sets widgets draw their rounded faces with; null until a skin is applied.
  static std::shared_ptr<NineSlice> darkSlices;
  static std::shared_ptr<NineSlice> veryDarkSlices;
  static std::shared_ptr<NineSlice> medSlices;
  static std::shared_ptr<NineSlice> lightSlices;
  static std::shared_ptr<NineSlice> buttonSlices;

  // The system text font's face name: on first read the embedded font is registered and its name kept.
  static const std::string& get_fontName();
  static const std::string& set_fontName(const std::string& value);

  // The bitmap font of labels and block captions, by name, and its scale.
  static std::string BITMAP_FONT;
  static double BITMAP_FONT_SIZE;

  // Applies a skin ("zembrix", "dracula", "nordic"); the bitmap font follows the window's display scale
  // for any name. An unknown skin is traced and changes no colour; it makes the slice sets from the colours
  // in force when no skin has made them yet.
  static void setStyle(const std::string& style);

  // The editor's background tile, one grid cell at the pixel density, built on first use.
  static std::shared_ptr<platform::display::BitmapData> get_background();
  // The 2 x 2 checker behind the sprite editor's canvas, built on first use.
  static std::shared_ptr<platform::display::BitmapData> get_paperTex();

  // Every key back to its start value and the textures dropped (tests).
  static void reset();

  Style() = delete;

 private:
  static std::shared_ptr<platform::display::BitmapData> _backgroundTex;
  static std::shared_ptr<platform::display::BitmapData> _paperTex;
  static std::optional<std::string> _fontName;
};

}  // namespace com::corvix::components
