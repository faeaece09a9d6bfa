#pragma once
// Where the kit's widgets listen for the mouse-up and mouse moves that end their presses and drags: the
// stage the application shows its root display object on.
#include <memory>

namespace platform::display {
class DisplayObject;
class Stage;
}  // namespace platform::display

namespace com::corvix::components {

// The application's stage; without an application (a widget built alone), the stage `near` is shown on.
// Null when there is neither.
std::shared_ptr<platform::display::Stage> rootStage(const platform::display::DisplayObject& near);

}  // namespace com::corvix::components
