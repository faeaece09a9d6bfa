#pragma once
// Text typed and control keys pressed as SDL reports them, fed to an application's event handling, so that
// widget tests reach the focused field through the platform's text input, restriction and clipboard.
#include <SDL.h>

#include <algorithm>
#include <string>

#include "platform/app/Application.hpp"
#include "platform/app/Clipboard.hpp"

namespace testsupport {

// One SDL text-input event; the text must fit SDL's buffer.
inline void sdlType(platform::app::Application& app, const std::string& text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  text.copy(e.text.text, std::min(text.size(), sizeof(e.text.text) - 1));
  app.handleEvent(e);
}

// The key, down then up, with the modifiers given held.
inline void sdlKey(platform::app::Application& app, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  e.key.keysym.mod = mod;
  app.handleEvent(e);
  e.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  app.handleEvent(e);
}

// The key with ctrl held, down then up.
inline void sdlCtrlKey(platform::app::Application& app, SDL_Keycode sym) { sdlKey(app, sym, KMOD_LCTRL); }

// Puts the text on the clipboard and pastes it with ctrl+V.
inline void sdlPaste(platform::app::Application& app, const std::string& text) {
  platform::app::Clipboard::setText(text);
  sdlCtrlKey(app, SDLK_v);
}

}  // namespace testsupport
