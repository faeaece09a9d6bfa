#pragma once
// What editing a layer (RunState::LAYER_BG, LAYER_FG, LAYER_UI) does to the current level: the edited layer
// takes the pointer and the others fade.
#include <cstdint>
#include <memory>

namespace game {
class Level;
}
namespace render {
class TileRenderSurface;
}

class EditingLayers {
 public:
  // Fades the layers that are not edited; false, changing nothing, without a level whose renderer has the
  // three sprite layers.
  static bool fade(std::int32_t layer);
  // Completion of the interface layer's fade: back to full opacity, in play mode only.
  static void alphaUpdatComplete();

  // The current level of the world singleton, or none.
  static std::shared_ptr<game::Level> currentLevel();
  // The level's tile renderer, or none.
  static std::shared_ptr<render::TileRenderSurface> surfaceOf(const std::shared_ptr<game::Level>& level);
};
