/*
 * Turns an SDL key symbol, scan code and modifier mask into the codes of a KeyInfo. The lookup
 * goes through the fixed table of named keys, the two function-key ranges and the printable US
 * keys, and returns at the first match. A symbol that none of them knows gets its key code from
 * its physical position and, where it stands for a character, its character from the symbol
 * itself. The tables are constant and nothing is remembered between calls.
 */
#include "platform/app/KeyCodes.hpp"

#include <SDL.h>

namespace platform::app {

namespace {

// `key` is compared directly with the SDL symbol, which for a printable key is its unshifted
// character.
struct Punctuation {
  char key;
  std::uint32_t keyCode;
  char shifted;
};

// The punctuation keys of a US keyboard with their browser key codes and shifted characters.
constexpr Punctuation kPunctuation[] = {
    {';', 186, ':'}, {'=', 187, '+'}, {',', 188, '<'}, {'-', 189, '_'},  {'.', 190, '>'},  {'/', 191, '?'},
    {'`', 192, '~'}, {'[', 219, '{'}, {'\\', 220, '|'}, {']', 221, '}'}, {'\'', 222, '"'},
};

// Shifted characters of the digit row, indexed by digit.
constexpr char kShiftedDigits[] = {')', '!', '@', '#', '$', '%', '^', '&', '*', '('};

// A key whose codes ignore the modifiers: the row is copied out as it stands, so a keypad digit
// symbol gives its digit whatever Shift or Num Lock say.
struct Special {
  SDL_Keycode sym;
  std::uint32_t keyCode;
  std::uint32_t charCode;
  std::uint32_t location;
};

// Scanned from the top, first match wins. Left and right modifiers share a key code and differ
// only in location, as do the main Return and the keypad Enter (both 13).
constexpr Special kSpecial[] = {
    {SDLK_BACKSPACE, 8, 8, KEY_LOCATION_STANDARD},
    {SDLK_TAB, 9, 9, KEY_LOCATION_STANDARD},
    {SDLK_RETURN, 13, 13, KEY_LOCATION_STANDARD},
    {SDLK_RETURN2, 13, 13, KEY_LOCATION_STANDARD},
    {SDLK_LSHIFT, 16, 0, KEY_LOCATION_LEFT},
    {SDLK_RSHIFT, 16, 0, KEY_LOCATION_RIGHT},
    {SDLK_LCTRL, 17, 0, KEY_LOCATION_LEFT},
    {SDLK_RCTRL, 17, 0, KEY_LOCATION_RIGHT},
    {SDLK_LALT, 18, 0, KEY_LOCATION_LEFT},
    {SDLK_RALT, 18, 0, KEY_LOCATION_RIGHT},
    {SDLK_PAUSE, 19, 0, KEY_LOCATION_STANDARD},
    {SDLK_CAPSLOCK, 20, 0, KEY_LOCATION_STANDARD},
    {SDLK_ESCAPE, 27, 27, KEY_LOCATION_STANDARD},
    {SDLK_SPACE, 32, 32, KEY_LOCATION_STANDARD},
    {SDLK_PAGEUP, 33, 0, KEY_LOCATION_STANDARD},
    {SDLK_PAGEDOWN, 34, 0, KEY_LOCATION_STANDARD},
    {SDLK_END, 35, 0, KEY_LOCATION_STANDARD},
    {SDLK_HOME, 36, 0, KEY_LOCATION_STANDARD},
    {SDLK_LEFT, 37, 0, KEY_LOCATION_STANDARD},
    {SDLK_UP, 38, 0, KEY_LOCATION_STANDARD},
    {SDLK_RIGHT, 39, 0, KEY_LOCATION_STANDARD},
    {SDLK_DOWN, 40, 0, KEY_LOCATION_STANDARD},
    {SDLK_PRINTSCREEN, 44, 0, KEY_LOCATION_STANDARD},
    {SDLK_INSERT, 45, 0, KEY_LOCATION_STANDARD},
    {SDLK_DELETE, 46, 127, KEY_LOCATION_STANDARD},
    {SDLK_LGUI, 91, 0, KEY_LOCATION_LEFT},
    {SDLK_RGUI, 92, 0, KEY_LOCATION_RIGHT},
    {SDLK_APPLICATION, 93, 0, KEY_LOCATION_STANDARD},
    {SDLK_KP_0, 96, '0', KEY_LOCATION_NUM_PAD},
    {SDLK_KP_1, 97, '1', KEY_LOCATION_NUM_PAD},
    {SDLK_KP_2, 98, '2', KEY_LOCATION_NUM_PAD},
    {SDLK_KP_3, 99, '3', KEY_LOCATION_NUM_PAD},
    {SDLK_KP_4, 100, '4', KEY_LOCATION_NUM_PAD},
    {SDLK_KP_5, 101, '5', KEY_LOCATION_NUM_PAD},
    {SDLK_KP_6, 102, '6', KEY_LOCATION_NUM_PAD},
    {SDLK_KP_7, 103, '7', KEY_LOCATION_NUM_PAD},
    {SDLK_KP_8, 104, '8', KEY_LOCATION_NUM_PAD},
    {SDLK_KP_9, 105, '9', KEY_LOCATION_NUM_PAD},
    {SDLK_KP_MULTIPLY, 106, '*', KEY_LOCATION_NUM_PAD},
    {SDLK_KP_PLUS, 107, '+', KEY_LOCATION_NUM_PAD},
    {SDLK_KP_MINUS, 109, '-', KEY_LOCATION_NUM_PAD},
    {SDLK_KP_PERIOD, 110, '.', KEY_LOCATION_NUM_PAD},
    {SDLK_KP_DECIMAL, 110, '.', KEY_LOCATION_NUM_PAD},
    {SDLK_KP_DIVIDE, 111, '/', KEY_LOCATION_NUM_PAD},
    {SDLK_KP_ENTER, 13, 13, KEY_LOCATION_NUM_PAD},
    {SDLK_KP_EQUALS, 187, '=', KEY_LOCATION_NUM_PAD},
    {SDLK_NUMLOCKCLEAR, 144, 0, KEY_LOCATION_NUM_PAD},
    {SDLK_SCROLLLOCK, 145, 0, KEY_LOCATION_STANDARD},
};

// The key symbol a US layout gives a printable key, for layouts whose symbol we do not know.
SDL_Keycode usSymForScancode(std::int32_t scancode) {
  // SDL numbers the letter positions without gaps from A to Z, so the offset carries over: two
  // places after SDL_SCANCODE_A gives 'c'.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'a' + (scancode - SDL_SCANCODE_A);
  // SDL puts the 0 key after the 9, so 0 cannot join this range: the same sum would give ':' for
  // it. The switch handles it.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
  switch (scancode) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_MINUS: return '-';
    case SDL_SCANCODE_EQUALS: return '=';
    case SDL_SCANCODE_LEFTBRACKET: return '[';
    case SDL_SCANCODE_RIGHTBRACKET: return ']';
    case SDL_SCANCODE_BACKSLASH: return '\\';
    case SDL_SCANCODE_SEMICOLON: return ';';
    case SDL_SCANCODE_APOSTROPHE: return '\'';
    case SDL_SCANCODE_GRAVE: return '`';
    case SDL_SCANCODE_COMMA: return ',';
    case SDL_SCANCODE_PERIOD: return '.';
    case SDL_SCANCODE_SLASH: return '/';
    // Matches nothing in translatePrintable, which then leaves its output untouched.
    default: return SDLK_UNKNOWN;
  }
}

// Writes to `out` only when it returns true. translateKey relies on this: a failed try leaves the
// defaults in place for the next step.
bool translatePrintable(SDL_Keycode sym, bool shift, bool caps, KeyInfo& out) {
  if (sym >= 'a' && sym <= 'z') {
    // The key code is the capital whatever the modifiers: 'q' (113) gives 113 - 97 + 65 = 81.
    out.keyCode = static_cast<std::uint32_t>(sym - 'a' + 'A');
    // Shift and Caps Lock cancel each other: for the A key either one alone gives 65, both or
    // neither give 97.
    out.charCode = (shift != caps) ? out.keyCode : static_cast<std::uint32_t>(sym);
    return true;
  }
  if (sym >= '0' && sym <= '9') {
    out.keyCode = static_cast<std::uint32_t>(sym);
    // Caps Lock does not touch the digit row. Shift with 2 types '@', while the key code stays 50.
    out.charCode = shift ? static_cast<std::uint32_t>(kShiftedDigits[sym - '0']) : out.keyCode;
    return true;
  }
  for (const auto& p : kPunctuation) {
    if (sym == p.key) {
      out.keyCode = p.keyCode;
      // Goes through unsigned char so that a signed char could not be sign-extended into a huge
      // code.
      out.charCode = static_cast<std::uint32_t>(static_cast<unsigned char>(shift ? p.shifted : p.key));
      return true;
    }
  }
  return false;
}

}  // namespace

// Only rows of kSpecial set a location; other keys keep the standard one.
KeyInfo translateKey(std::int32_t sym, std::int32_t scancode, std::uint16_t mod) {
  KeyInfo info;
  for (const auto& s : kSpecial) {
    if (s.sym == sym) {
      info.keyCode = s.keyCode;
      info.charCode = s.charCode;
      info.keyLocation = s.location;
      return info;
    }
  }
  // F1 gives 112 and F12 gives 123. F13 to F24 need a range of their own because SDL's symbols do
  // not run on from F12 to F13; they continue at 124 and end at 135.
  if (sym >= SDLK_F1 && sym <= SDLK_F12) {
    info.keyCode = 112 + static_cast<std::uint32_t>(sym - SDLK_F1);
    return info;
  }
  if (sym >= SDLK_F13 && sym <= SDLK_F24) {
    info.keyCode = 124 + static_cast<std::uint32_t>(sym - SDLK_F13);
    return info;
  }
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool caps = (mod & KMOD_CAPS) != 0;
  if (translatePrintable(sym, shift, caps, info)) return info;
  // A key of another layout (an umlaut, say): its US position gives the code, the key its character.
  translatePrintable(usSymForScancode(scancode), shift, caps, info);
  // Replaces the US character with the key's own when the symbol is a code point: no control
  // character, no symbol made from a scan code, nothing above the Unicode limit. An 'ö' (0xF6) on
  // the US semicolon key keeps key code 186 but types 0xF6, or 0xD6 with Shift. 0xFF stays outside
  // the capital rule, as its capital is not 0x20 below.
  if (sym >= 0x20 && (sym & SDLK_SCANCODE_MASK) == 0 && sym <= 0x10FFFF) {
    auto ch = static_cast<std::uint32_t>(sym);
    // Latin-1 lower-case letters have their capitals 0x20 below (0xF7 is the division sign).
    if ((shift != caps) && ch >= 0xE0 && ch <= 0xFE && ch != 0xF7) ch -= 0x20;
    info.charCode = ch;
  }
  return info;
}

}  // namespace platform::app
