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
  // In sprite mode (editing) every entity is drawn as its plain image instead of a tile.
  virtual bool set_spriteMode(bool value) = 0;
  // Kept for callers of the interface; no renderer answers anything but -1.
  virtual std::int32_t getRectangleIndex(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) = 0;
  // Fits the drawing area to the view: the whole logical stage with the ExpandView scale mode, else the
  // world's view; then resets its position.
  virtual void resize() = 0;
  // Adds or removes the entity's tile on a layer (0 background, 1 foreground, 2 UI); `transient` is set for
  // entities made at run time, attachments and particles, which are never shown in sprite mode.
  virtual void insert(const std::shared_ptr<core::Entity>& entity, std::int32_t layer, bool transient) = 0;
  virtual void remove(const std::shared_ptr<core::Entity>& entity, std::int32_t layer, bool transient) = 0;
  // Moves the entity's tile to the group of another display order, on top of it.
  virtual void swapRenderLayer(const std::shared_ptr<core::Entity>& entity, std::int32_t order) = 0;
  // The per-frame pass: follows the scroll and places the interface tiles.
  virtual void render() = 0;
  // Masks are only wanted while playing inside the editor.
  virtual void setMaskEnabled(bool value) = 0;
  // The background must be drawn again at the next render.
  virtual void bgDirty() = 0;
  // Lets go of every tile; the surface is not used again.
  virtual void cleanup() = 0;
};

}  // namespace render
