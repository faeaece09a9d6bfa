/*
 * Forwards indexed insertion and removal to the Quiet variants with arguments and results
 * unchanged, so calls arriving through these two methods take that path.
 */
#include "ui/SimpleSprite.hpp"

namespace ui {

SimpleSprite::SimpleSprite() = default;
SimpleSprite::~SimpleSprite() = default;

std::shared_ptr<platform::display::DisplayObject> SimpleSprite::addChildAt(
    const std::shared_ptr<platform::display::DisplayObject>& child, int index) {
  return addChildAtQuiet(child, index);
}

std::shared_ptr<platform::display::DisplayObject> SimpleSprite::removeChild(
    const std::shared_ptr<platform::display::DisplayObject>& child) {
  return removeChildQuiet(child);
}

}  // namespace ui
