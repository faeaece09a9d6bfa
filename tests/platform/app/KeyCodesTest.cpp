/*
 * Feeds SDL key events to a headless application and checks the keyboard events that arrive on its
 * stage. A helper builds each SDL event, the application translates and dispatches it, and a stage
 * listener copies the result into a list the tests read afterwards. One test walks a table of keys
 * for key code, character code and location; the other follows a press, a repeat and a release
 * with changing modifiers.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/Application.hpp"
#include "platform/app/KeyCodes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/KeyboardEvent.hpp"

namespace {

using platform::events::Listener;
using platform::app::Application;
using platform::events::Event;
using platform::events::KeyboardEvent;

// The modifiers travel inside the event, so a test can say "shift is held" without first sending a
// press of the shift key.
SDL_Event keyEvent(bool down, SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scancode;
  e.key.keysym.mod = mod;
  return e;
}

// A plain copy of the event's values, so that they can be checked after the dispatch is over.
struct Seen {
  std::string type;
  std::uint32_t keyCode, charCode, keyLocation;
  bool ctrl, shift, alt;
};

class KeyCodesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The same listener takes both key types, which keeps presses and releases in one list in the
    // order they came.
    Listener record([this](Event& e) {
      auto& k = dynamic_cast<KeyboardEvent&>(e);
      // The values fill Seen by position, so their order must match its fields.
      seen.push_back({k.get_type(), k.get_keyCode(), k.get_charCode(), k.get_keyLocation(), k.get_ctrlKey(),
                      k.get_shiftKey(), k.get_altKey()});
    });
    app.stage()->addEventListener(KeyboardEvent::KEY_DOWN, record);
    app.stage()->addEventListener(KeyboardEvent::KEY_UP, record);
  }
  Application app{Application::headlessConfig()};
  std::vector<Seen> seen;
};

struct KeyCase {
  const char* name;
  SDL_Keycode sym;
  SDL_Scancode scancode;
  Uint16 mod;
  // What the stage should report. In the table the location is 0 for an ordinary key, 1 for the
  // left and 2 for the right of a pair, and 3 for the keypad.
  std::uint32_t keyCode, charCode, keyLocation;
};

TEST_F(KeyCodesTest, KeysReachTheStageWithBrowserCodes) {
  // The key code stays with the key while the character follows the modifiers: A is 65 throughout,
  // but types 97 plain, 65 with shift or caps lock, and 97 again with both, as they cancel out.
  // Keys that type nothing, such as arrows, have character 0. The keypad has codes of its own: its
  // 0 is 96, the one in the top row 48. A key with no known code still sends an event, with zeros.
  const KeyCase cases[] = {
      {"a", SDLK_a, SDL_SCANCODE_A, KMOD_NONE, 65, 97, 0},
      {"shift a", SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT, 65, 65, 0},
      {"caps a", SDLK_a, SDL_SCANCODE_A, KMOD_CAPS, 65, 65, 0},
      {"caps shift a", SDLK_a, SDL_SCANCODE_A, KMOD_CAPS | KMOD_RSHIFT, 65, 97, 0},
      {"z", SDLK_z, SDL_SCANCODE_Z, KMOD_NONE, 90, 122, 0},
      {"1", SDLK_1, SDL_SCANCODE_1, KMOD_NONE, 49, 49, 0},
      {"shift 1", SDLK_1, SDL_SCANCODE_1, KMOD_LSHIFT, 49, 33, 0},
      {"shift 0", SDLK_0, SDL_SCANCODE_0, KMOD_LSHIFT, 48, ')', 0},
      {"enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, 13, 13, 0},
      {"keypad enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NONE, 13, 13, 3},
      {"backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, 8, 8, 0},
      {"tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_NONE, 9, 9, 0},
      {"escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, 27, 27, 0},
      {"space", SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, 32, 32, 0},
      {"left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, 37, 0, 0},
      {"up", SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, 38, 0, 0},
      {"right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NONE, 39, 0, 0},
      {"down", SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NONE, 40, 0, 0},
      {"page up", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_NONE, 33, 0, 0},
      {"end", SDLK_END, SDL_SCANCODE_END, KMOD_NONE, 35, 0, 0},
      {"insert", SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_NONE, 45, 0, 0},
      {"F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, 112, 0, 0},
      {"F12", SDLK_F12, SDL_SCANCODE_F12, KMOD_NONE, 123, 0, 0},
      {"left shift", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, 16, 0, 1},
      {"right ctrl", SDLK_RCTRL, SDL_SCANCODE_RCTRL, KMOD_RCTRL, 17, 0, 2},
      {"left alt", SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT, 18, 0, 1},
      {"caps lock", SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, KMOD_NONE, 20, 0, 0},
      {"keypad 0", SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NUM, 96, '0', 3},
      {"keypad 9", SDLK_KP_9, SDL_SCANCODE_KP_9, KMOD_NUM, 105, '9', 3},
      {"keypad *", SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, KMOD_NONE, 106, '*', 3},
      {"keypad -", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, KMOD_NONE, 109, '-', 3},
      {"keypad /", SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, KMOD_NONE, 111, '/', 3},
      {";", SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, KMOD_NONE, 186, ';', 0},
      {"shift ;", SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, KMOD_LSHIFT, 186, ':', 0},
      {"=", SDLK_EQUALS, SDL_SCANCODE_EQUALS, KMOD_NONE, 187, '=', 0},
      {"-", SDLK_MINUS, SDL_SCANCODE_MINUS, KMOD_NONE, 189, '-', 0},
      {"shift /", SDLK_SLASH, SDL_SCANCODE_SLASH, KMOD_LSHIFT, 191, '?', 0},
      {"`", SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, KMOD_NONE, 192, '`', 0},
      {"backslash", SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, KMOD_NONE, 220, '\\', 0},
      {"shift '", SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, KMOD_LSHIFT, 222, '"', 0},
      // A German layout: the key right of L types o-umlaut; its US position gives the code.
      {"umlaut", 0xF6, SDL_SCANCODE_SEMICOLON, KMOD_NONE, 186, 0xF6, 0},
      {"shift umlaut", 0xF6, SDL_SCANCODE_SEMICOLON, KMOD_LSHIFT, 186, 0xD6, 0},
      {"unknown", SDLK_MUTE, SDL_SCANCODE_MUTE, KMOD_NONE, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Emptied for each case so that seen[0] belongs to the key just sent.
    seen.clear();
    app.handleEvent(keyEvent(true, c.sym, c.scancode, c.mod));
    // Stops the test before seen[0] is read if nothing arrived; the name tells which row failed.
    ASSERT_EQ(seen.size(), 1u) << c.name;
    EXPECT_EQ(seen[0].type, "keyDown") << c.name;
    EXPECT_EQ(seen[0].keyCode, c.keyCode) << c.name;
    EXPECT_EQ(seen[0].charCode, c.charCode) << c.name;
    EXPECT_EQ(seen[0].keyLocation, c.keyLocation) << c.name;
  }
}

TEST_F(KeyCodesTest, ModifiersRepeatsAndRelease) {
  // Left ctrl and right shift: either side of a pair must set the flag.
  app.handleEvent(keyEvent(true, SDLK_s, SDL_SCANCODE_S, KMOD_LCTRL | KMOD_RSHIFT));
  app.handleEvent(keyEvent(true, SDLK_s, SDL_SCANCODE_S, KMOD_LCTRL | KMOD_RSHIFT, true));  // held: a repeat
  // The release carries only alt, unlike the presses before it, to show that flags come from each
  // event and not from earlier ones.
  app.handleEvent(keyEvent(false, SDLK_s, SDL_SCANCODE_S, KMOD_LALT));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].type, "keyDown");
  EXPECT_TRUE(seen[0].ctrl);
  EXPECT_TRUE(seen[0].shift);
  EXPECT_FALSE(seen[0].alt);
  // A held key reaches the stage as a further keyDown, not as a type of its own.
  EXPECT_EQ(seen[1].type, "keyDown");
  EXPECT_EQ(seen[1].keyCode, 83u);
  EXPECT_EQ(seen[2].type, "keyUp");
  EXPECT_EQ(seen[2].keyCode, 83u);
  // 115 is the small s: shift is no longer in the release's modifiers, so the character is worked
  // out afresh while the key code stays 83.
  EXPECT_EQ(seen[2].charCode, 115u);
  EXPECT_TRUE(seen[2].alt);
  EXPECT_FALSE(seen[2].ctrl);
}

}  // namespace
