/*
 * Puts an enter-frame listener on a piece that polls whether the piece's owner still exists, and
 * takes the piece down once it does not.
 */
#include "widgets/components/Leftover.hpp"

#include <utility>

#include "platform/display/DisplayObject.hpp"
#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"

namespace com::corvix::components {

void goesWithOwner(const std::shared_ptr<platform::display::DisplayObject>& piece, std::weak_ptr<const void> owner,
                   std::function<void(platform::display::DisplayObject&)> takeDown) {
  if (!piece) return;
  // The listener is stored on the piece itself, so a strong pointer in it would keep the piece
  // alive for good.
  const std::weak_ptr<platform::display::DisplayObject> watched = piece;
  piece->addEventListener(
      platform::events::Event::ENTER_FRAME,
      platform::events::Listener([watched, owner = std::move(owner), takeDown = std::move(takeDown)](platform::events::Event&) {
        if (!owner.expired()) return;
        // The frame's broadcast holds the piece while this runs.
        const auto shown = watched.lock();
        // The listener is not removed after the take-down; the missing parent makes later frames
        // do nothing. A custom `takeDown` must therefore detach the piece, or it runs again on the
        // next frame.
        if (!shown || !shown->get_parent()) return;
        if (takeDown)
          takeDown(*shown);
        else
          shown->get_parent()->removeChild(shown);
      }));
}

}  // namespace com::corvix::components
