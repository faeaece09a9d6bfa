#pragma once
// Interface helpers shared by the editor's pickers: the font names they offer and the pointer's visibility.
#include <array>
#include <string_view>

namespace util {

class UI {
 public:
  // The entity picker's entry for any entity.
  static constexpr const char* ANY = "Any Object";
  // The outline bitmap fonts, by the names the bitmap-font loader finds them under.
  static constexpr std::array<std::string_view, 38> FONTS{
      "acidic",     "anagram",     "arkhip",    "baloo",     "benjamin",   "bigfish",      "bison",
      "cookies",    "DDIN",        "digital7",  "fancypants", "felt",      "flavors",      "gothic",
      "graffiti",   "hammerhead",  "heavydata", "helvchildren", "hydrophilia", "ink",      "komika",
      "kontanter",  "lavender",    "littlecutie", "magenta", "makhina",    "maxwell",      "moby",
      "montserrat", "oduda",       "polaris",   "prime",     "titan",      "sensei",       "showguide",
      "squid",      "typewriter2", "woodennickel"};
  // The pixel bitmap fonts.
  static constexpr std::array<std::string_view, 51> PIXEL_FONTS{
      "04b09",      "04b19",     "04b30",      "alkhemikal", "attacker",  "awesome",     "bangalore",
      "bitbox1",    "bitbox2",   "comicoro",   "commonpixel", "compass",  "cruelty",     "edition12",
      "efforts",    "equipment", "expression", "fraktur",    "futile",    "grapesoda",   "hachicro",
      "helvetipxl", "homicide",  "humankind",  "hungry",     "improbable", "kiwisoda",   "marksman",
      "matchup",    "memory",    "mines",      "mordred",    "nightmare", "oldpixel",    "owrekynge",
      "pentagram",  "pixelate",  "poiiz",      "rivalry",    "scriptorium", "seraphim",  "serpent",
      "shattered",  "softball",  "spacedust",  "targets",    "venice",    "wasted",      "zapper",
      "zelda",      "zombie"};

  // Shows or hides the platform's mouse pointer and remembers the choice; nothing happens when the pointer
  // is already in the asked state.
  static void toggleCursor(bool show);
  static bool get_cursorVisible() { return cursorVisible; }

  UI() = delete;

  static bool cursorVisible;
};

}  // namespace util
