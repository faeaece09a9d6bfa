#pragma once
// A plain container whose child insertion and removal send no events and leave stage references alone: the
// cheap holder the widgets, the workbench and the renderer's sprite mode build on.
#include <memory>

#include "platform/display/Sprite.hpp"

namespace ui {

class SimpleSprite : public platform::display::Sprite {
 public:
  SimpleSprite();
  ~SimpleSprite() override;

  // addChild and removeChildAt come here too. A child taken from an ordinary container still sends that
  // container's removal events. An index outside 0 … numChildren throws "Invalid index position <index>";
  // a null child, this container or one of its ancestors is traced and refused.
  std::shared_ptr<platform::display::DisplayObject> addChildAt(
      const std::shared_ptr<platform::display::DisplayObject>& child, int index) override;
  std::shared_ptr<platform::display::DisplayObject> removeChild(
      const std::shared_ptr<platform::display::DisplayObject>& child) override;
  // Where subclasses build their child display objects.
  virtual void addChildren() {}
};

}  // namespace ui
