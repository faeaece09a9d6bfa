#include "widgets/SimpleSprite.hpp"

#include <stdexcept>
#include <string>

#include "platform/system/Trace.hpp"

namespace ui {

SimpleSprite::SimpleSprite() = default;
SimpleSprite::~SimpleSprite() = default;

std::shared_ptr<platform::display::DisplayObject> SimpleSprite::addChildAt(
    const std::shared_ptr<platform::display::DisplayObject>& child, int index) {
  if (index < 0 || index > get_numChildren())
    throw std::out_of_range("Invalid index position " + std::to_string(index));
  // No caller passes these; a slip must not throw out of a widget's layout or build a cycle.
  if (!child) {
    TRACE("ERROR - addChildAt: null child refused");
    return child;
  }
  if (isSelfOrAncestor(child.get())) {
    TRACE("ERROR - addChildAt: a container cannot hold itself or an ancestor; child refused");
    return child;
  }
  return addChildAtQuiet(child, index);
}

std::shared_ptr<platform::display::DisplayObject> SimpleSprite::removeChild(
    const std::shared_ptr<platform::display::DisplayObject>& child) {
  return removeChildQuiet(child);
}

}  // namespace ui
