#pragma once
// The level's tile renderer: one tile map per layer (background, foreground, UI) holding the entities' tiles.
#include <array>
#include <cstdint>
#include <memory>

#include "math/Vector2D.hpp"
#include "platform/geom/Rectangle.hpp"
#include "render/IRenderSurface.hpp"

namespace platform::display {
class DisplayObject;
class Sprite;
class Tilemap;
}  // namespace platform::display

namespace render {

class TileRenderSurface : public IRenderSurface {
 public:
  static constexpr std::int32_t kLayers = 3;

  TileRenderSurface();
  ~TileRenderSurface() override;

  bool set_spriteMode(bool value) override { return spriteMode = value; }
  void resize() override;
  void insert(const std::shared_ptr<core::Entity>& entity, std::int32_t layer, bool attached) override;
  void remove(const std::shared_ptr<core::Entity>& entity, std::int32_t layer, bool attached) override;
  void render() override;
  void setMaskEnabled(bool value) override { maskEnabled = value; }
  void bgDirty() override { backgroundDirty = true; }
  void cleanup() override;
  void swapRenderLayer(const std::shared_ptr<core::Entity>& entity, std::int32_t layer) override;
  // Whether the entity's tile is on the layer.
  bool holds(const std::shared_ptr<core::Entity>& entity, std::int32_t layer) const;

  platform::geom::Rectangle viewRect;  // the drawing area in pixels, as last sized by resize
  math::Vector2D scroll;               // the camera's scroll offset
  std::shared_ptr<platform::display::Sprite> container;
  std::array<std::shared_ptr<platform::display::Tilemap>, kLayers> layers;
  // The foreground layer; its horizontal scale is the zoom.
  std::shared_ptr<platform::display::DisplayObject> fgLayer;
  bool spriteMode = false;
  bool maskEnabled = false;
  bool backgroundDirty = true;
};

}  // namespace render
