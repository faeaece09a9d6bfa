#pragma once
// The level's tile renderer: one tile map per layer (background, foreground, UI) holding the entities' tiles.
#include <array>
#include <cstdint>
#include <memory>

#include "math/Vector2D.hpp"
#include "render/IRenderSurface.hpp"

namespace platform::display {
class Sprite;
class Tilemap;
}  // namespace platform::display

namespace render {

class TileRenderSurface : public IRenderSurface {
 public:
  static constexpr std::int32_t kLayers = 3;

  TileRenderSurface();
  ~TileRenderSurface() override;

  void resize() override;
  void insert(const std::shared_ptr<core::Entity>& entity, std::int32_t layer, bool attached) override;
  void remove(const std::shared_ptr<core::Entity>& entity, std::int32_t layer, bool attached) override;
  void swapRenderLayer(const std::shared_ptr<core::Entity>& entity, std::int32_t layer) override;
  // Whether the entity's tile is on the layer.
  bool holds(const std::shared_ptr<core::Entity>& entity, std::int32_t layer) const;

  math::Vector2D scroll;  // the camera's scroll offset
  std::shared_ptr<platform::display::Sprite> container;
  std::array<std::shared_ptr<platform::display::Tilemap>, kLayers> layers;
};

}  // namespace render
