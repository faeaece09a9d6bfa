#pragma once
#include <cstdint>

namespace platform::app {

// Where a key sits on the keyboard, as key events report it.
enum KeyLocation : std::uint32_t { KEY_LOCATION_STANDARD = 0, KEY_LOCATION_LEFT = 1, KEY_LOCATION_RIGHT = 2,
                                   KEY_LOCATION_NUM_PAD = 3 };

// One key translated to the codes the game reads: a browser-style key code (letters as upper-case
// ASCII, digits as ASCII, 37-40 for the arrows, ...) and the character the key types on a US layout.
struct KeyInfo {
  std::uint32_t keyCode = 0;   // 0 for a key without a code
  std::uint32_t charCode = 0;  // 0 for a key that types nothing (arrows, function keys, modifiers)
  std::uint32_t keyLocation = KEY_LOCATION_STANDARD;
};

// Translates an SDL key: `sym` is the SDL key symbol, `scancode` the SDL scan code (used for keys
// whose symbol the table does not know, e.g. letters of other layouts, by their US position), `mod`
// the SDL modifier state (Shift and Caps Lock choose the character).
KeyInfo translateKey(std::int32_t sym, std::int32_t scancode, std::uint16_t mod);

}  // namespace platform::app
