/*
 * Reads and writes clipboard text through one of two stores, SDL's desktop clipboard or a string
 * in this process. useSystem decides anew on each call, so the store can change during a run;
 * setText therefore fills the local string every time.
 */
#include "platform/app/Clipboard.hpp"

#include <SDL.h>

#include "platform/app/Application.hpp"
#include "platform/system/Resets.hpp"

namespace platform::app {

namespace {

std::string& localText() {
  static std::string text;
  return text;
}

const system::ResetRegistration resetOfClipboard{"platform::app::Clipboard", &Clipboard::reset,
                                                 system::Resets::Layer::Platform};

bool useSystem() {
  Application* app = Application::current();
  return app && !app->isHeadless() && SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

}  // namespace

std::string Clipboard::getText() {
  if (!useSystem()) return localText();
  // SDL allocates this string, so it is copied into out and then released with SDL_free.
  char* text = SDL_GetClipboardText();
  std::string out = text ? text : "";
  SDL_free(text);
  return out;
}

void Clipboard::setText(const std::string& utf8) {
  localText() = utf8;
  if (useSystem()) SDL_SetClipboardText(utf8.c_str());
}

bool Clipboard::hasText() {
  if (!useSystem()) return !localText().empty();
  return SDL_HasClipboardText() == SDL_TRUE;
}

// Leaves the desktop's clipboard as it is.
void Clipboard::reset() { localText().clear(); }

}  // namespace platform::app
