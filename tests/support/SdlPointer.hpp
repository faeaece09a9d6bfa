#pragma once
// The left mouse button and pointer moves as SDL reports them, fed to an application's event handling, so
// that widget tests go through the platform's hit testing, hover and press-release logic.
#include <SDL.h>

#include "platform/app/Application.hpp"

namespace testsupport {

class SdlPointer {
 public:
  explicit SdlPointer(platform::app::Application& app) : app_(app) {}

  void moveTo(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    app_.handleEvent(e);
    x_ = x;
    y_ = y;
  }
  void press() { button(true); }
  void release() { button(false); }
  // Move, press and release at one point.
  void click(int x, int y) {
    moveTo(x, y);
    press();
    release();
  }

 private:
  void button(bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x_;
    e.button.y = y_;
    app_.handleEvent(e);
  }

  platform::app::Application& app_;
  int x_ = 0;
  int y_ = 0;
};

}  // namespace testsupport
