/*
 * Answers the pointer hit test for a single object by running its own state checks and the clip
 * before its shape, and writes the target only on a hit, so a miss leaves the caller's value as it
 * was.
 */
#include "platform/display/InteractiveObject.hpp"

namespace platform::display {

InteractiveObject::InteractiveObject() = default;
InteractiveObject::~InteractiveObject() = default;

bool InteractiveObject::hitTestPointerAt(const geom::Point& global, const geom::Point& local,
                                         std::shared_ptr<InteractiveObject>& target) {
  if (!get_visible() || isMask() || !mouseEnabled_ || !passesClip(global, local)) return false;
  if (!hitTestOwnPointer(global, local)) return false;
  target = std::static_pointer_cast<InteractiveObject>(weak_from_this().lock());
  return true;
}

}  // namespace platform::display
