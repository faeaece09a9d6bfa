#pragma once
// Drives the left mouse button through the application's SDL event translation, as a window would: a motion
// to the point, then the press or release there.
#include <SDL.h>

#include "platform/app/Application.hpp"

namespace testsupport {

inline void sdlMove(platform::app::Application& app, int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  app.handleEvent(e);
}

inline void sdlButton(platform::app::Application& app, int x, int y, bool down) {
  sdlMove(app, x, y);
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  app.handleEvent(e);
}

// Press and release at one point.
inline void sdlClick(platform::app::Application& app, int x, int y) {
  sdlButton(app, x, y, true);
  sdlButton(app, x, y, false);
}

}  // namespace testsupport
