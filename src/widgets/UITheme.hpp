#pragma once
// The colour themes of the windows shown over a running game, and the factory of their text labels. A theme
// is an id (what blocks store and settings panels offer) and six colours 0xRRGGBB; each window reads the
// colours by palette indices of its own. Never instantiated.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/TextFormat.hpp"

namespace platform::text {
class TextField;
}

namespace ui::hud {

class UITheme {
 public:
  using Palette = std::array<std::int32_t, 6>;
  static constexpr int THEME_COUNT = 13;

  // The ids. Five constants are named after an older word than their id (LIGHT is "Nordic"); ids are
  // what counts everywhere.
  static constexpr const char* ZEMBRIX = "Zembrix";
  static constexpr const char* LIGHT = "Nordic";
  static constexpr const char* RED = "Oxblood";
  static constexpr const char* YELLOW = "Sand";
  static constexpr const char* GREEN = "Woodland";
  static constexpr const char* OIL = "Oil";
  static constexpr const char* BLESSING = "Blessing";
  static constexpr const char* SUNSET = "Sunset";
  static constexpr const char* INK = "Lotus";
  static constexpr const char* CRYPTIC = "Cryptic";
  static constexpr const char* MIDNIGHT = "Midnight";
  static constexpr const char* JUNGLE = "Jungle";
  static constexpr const char* SLIME = "Slime";

  // The font the labels are set in when it is packaged.
  static constexpr const char* FONT_ASSET = "assets/Whitney-Book.ttf";
  // Its packaged stand-in: a narrow face, so that the tables' fixed-width cells hold their captions as the
  // product face does ("Rank" in a 36-pixel cell at size 15).
  static constexpr const char* STAND_IN_FONT_ASSET = "assets/fonts/DejaVuSansCondensed.ttf";

  // Made by the first makeLabel and reused by every later one: labels copy it, so rewriting its size and
  // alignment leaves earlier labels as they are.
  static std::optional<platform::text::TextFormat> _format;

  UITheme() = delete;

  // The theme's colours, or none for an id that is not one of the thirteen (compared exactly, case and
  // all). There is no fall-back: a caller given none keeps what it shows.
  static const Palette* palette(std::string_view id);
  // The ids in the order the settings panels offer them, "Zembrix" first.
  static const std::array<std::string_view, THEME_COUNT>& themeList();

  // A fixed-size, single-line label that never takes the mouse and cannot be selected, centred or
  // left-aligned, in `color` whatever the shared format holds.
  static std::shared_ptr<platform::text::TextField> makeLabel(const std::string& text, std::int32_t size,
                                                              std::int32_t color, std::int32_t width,
                                                              std::int32_t height, bool center = true);
  // The face name of the labels: the packaged font when there is one, else the packaged DejaVu Sans.
  static std::string fontName();
};

}  // namespace ui::hud
