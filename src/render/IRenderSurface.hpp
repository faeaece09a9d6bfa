#pragma once
// What a level asks of its tile renderer.
#include <cstdint>
#include <memory>

namespace core {
class Entity;
}

namespace render {

class IRenderSurface {
 public:
  virtual ~IRenderSurface() = default;
  // Fits the drawing area to the view: the whole logical stage with the ExpandView scale mode, else the
  // world's view; then resets its position.
  virtual void resize() = 0;
  // Adds or removes the entity's tile on a layer (0 background, 1 foreground, 2 UI); `attached` is set for
  // entities carried by another.
  virtual void insert(const std::shared_ptr<core::Entity>& entity, std::int32_t layer, bool attached) = 0;
  virtual void remove(const std::shared_ptr<core::Entity>& entity, std::int32_t layer, bool attached) = 0;
  // Moves the entity's tile back to the layer after a change of its draw order.
  virtual void swapRenderLayer(const std::shared_ptr<core::Entity>& entity, std::int32_t layer) = 0;
};

}  // namespace render
