#pragma once

struct SDL_Window;

namespace platform::app {

// Whether something on the window's display acts on full-screen requests. False only on an X server
// known to have no window manager: there SDL would wait a tenth of a second for a change nobody
// makes. True when it cannot tell (another video system, no X answer).
bool windowManagerRuns(SDL_Window* window);

}  // namespace platform::app
