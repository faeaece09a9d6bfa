/*
 * Keeps the wanted pointer visibility and shape in one process-wide state and hands them to SDL
 * only while its video subsystem is up. The setters record first and check for video afterwards,
 * so the getters give the same answers with or without a window.
 */
#include "platform/app/Mouse.hpp"

#include <SDL.h>

#include <map>

#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace platform::app {

namespace {

struct MouseState {
  bool visible = true;
  std::string cursor = "auto";
  std::map<SDL_SystemCursor, SDL_Cursor*> made;  // SDL's cursors, made on first use
};

// Built on first use, so it is ready even when called during the start-up of other statics.
MouseState& state() {
  static MouseState s;
  return s;
}

const system::ResetRegistration resetOfMouse{"platform::app::Mouse", &Mouse::reset, system::Resets::Layer::Platform};

bool haveVideo() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

const std::map<std::string, SDL_SystemCursor>& shapes() {
  static const std::map<std::string, SDL_SystemCursor> kShapes = {
      {"auto", SDL_SYSTEM_CURSOR_ARROW},           {"arrow", SDL_SYSTEM_CURSOR_ARROW},
      {"button", SDL_SYSTEM_CURSOR_HAND},          {"hand", SDL_SYSTEM_CURSOR_HAND},
      {"ibeam", SDL_SYSTEM_CURSOR_IBEAM},          {"crosshair", SDL_SYSTEM_CURSOR_CROSSHAIR},
      {"move", SDL_SYSTEM_CURSOR_SIZEALL},         {"wait", SDL_SYSTEM_CURSOR_WAIT},
      {"resize_ns", SDL_SYSTEM_CURSOR_SIZENS},     {"resize_we", SDL_SYSTEM_CURSOR_SIZEWE},
      {"resize_nesw", SDL_SYSTEM_CURSOR_SIZENESW}, {"resize_nwse", SDL_SYSTEM_CURSOR_SIZENWSE},
  };
  return kShapes;
}

}  // namespace

void Mouse::show() {
  state().visible = true;
  if (haveVideo()) SDL_ShowCursor(SDL_ENABLE);
}

void Mouse::hide() {
  state().visible = false;
  if (haveVideo()) SDL_ShowCursor(SDL_DISABLE);
}

bool Mouse::isVisible() { return state().visible; }

void Mouse::set_cursor(const std::string& name) {
  const auto it = shapes().find(name);
  if (it == shapes().end()) {
    TRACE("unknown mouse cursor: " + name);
    return;
  }
  MouseState& s = state();
  s.cursor = name;
  if (!haveVideo()) return;
  // Cached by SDL shape, not by name, so "hand" and "button" share one cursor. A failed creation
  // leaves a null entry: the pointer keeps its shape and the next call tries again.
  SDL_Cursor*& cursor = s.made[it->second];
  if (!cursor) cursor = SDL_CreateSystemCursor(it->second);
  if (cursor) SDL_SetCursor(cursor);
}

const std::string& Mouse::get_cursor() { return state().cursor; }

// Goes through the setters so that SDL follows too; cursors already made stay cached.
void Mouse::reset() {
  show();
  set_cursor("auto");
}

}  // namespace platform::app
