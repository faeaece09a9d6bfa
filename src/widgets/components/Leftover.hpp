#pragma once
// What a widget shows on a container that is not its own (a drop-down list on the overlay, a palette on the stage,
// a picker pop-up) is taken down by the widget when it closes it. A widget that goes while it is still shown leaves
// it behind, and a destructor must not touch another object's display list: so the piece watches its owner and
// goes at the next frame.
#include <functional>
#include <memory>

namespace platform::display {
class DisplayObject;
}

namespace com::corvix::components {

// Once `owner` has gone, `takeDown` runs at the next frame on `piece` while it is shown (by default it leaves its
// parent). The watch lives on the piece and goes with it.
void goesWithOwner(const std::shared_ptr<platform::display::DisplayObject>& piece, std::weak_ptr<const void> owner,
                   std::function<void(platform::display::DisplayObject&)> takeDown = {});

}  // namespace com::corvix::components
