// Kept out of the unity batches: the X headers define names (None, Status, Always …) other files use.
#include "platform/app/WindowManager.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

namespace platform::app {

bool windowManagerRuns(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  if (!display) return true;
  // An EWMH manager names its check window on the root; an ICCCM one owns the screen's WM_Sn selection.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check != None) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType,
                                          &type, &format, &count, &after, &data);
    if (data) XFree(data);
    if (status == Success && type != None && count > 0) return true;
  }
  const std::string selection = "WM_S" + std::to_string(DefaultScreen(display));
  const Atom owner = XInternAtom(display, selection.c_str(), True);
  return owner != None && XGetSelectionOwner(display, owner) != None;
#else
  (void)window;
  return true;
#endif
}

}  // namespace platform::app
