#include "editor/level/EditingLayers.hpp"

#include "base/RunState.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/tween/Tween.hpp"
#include "render/TileRenderSurface.hpp"

namespace editing_layers {

using platform::display::Sprite;

// What each editing layer does to the level: the sprite layer that takes the pointer, then the alphas of
// sprite layers 1 and 2 and of the interface layer (sprite layer 0 is never faded). Any other value edits
// like the interface layer.
struct LayerFade {
  std::size_t pointerLayer;
  double layer1, layer2, uiLayer;
};
constexpr LayerFade kBackgroundFade{0, 0.2, 0.2, 0.1};
constexpr LayerFade kForegroundFade{1, 1.0, 0.4, 0.2};
constexpr LayerFade kInterfaceFade{2, 1.0, 1.0, 1.0};
constexpr double kFadeSeconds = 0.2;

const LayerFade& fadeOf(std::int32_t layer) {
  if (layer == RunState::LAYER_BG) return kBackgroundFade;
  if (layer == RunState::LAYER_FG) return kForegroundFade;
  return kInterfaceFade;
}

void setPointerInput(Sprite& sprite, bool on) {
  sprite.set_mouseEnabled(on);
  sprite.set_mouseChildren(on);
}

}  // namespace editing_layers

bool EditingLayers::fade(std::int32_t v) {
  using platform::tween::Tween;
  namespace el = editing_layers;
  const auto level = currentLevel();
  const auto surface = surfaceOf(level);
  // The fade works on the sprite layers of the level's tile renderer; without them nothing changes.
  if (!surface || surface->spriteLayers.size() < 3) return false;
  const auto& layers = surface->spriteLayers;
  for (const auto& layer : layers) el::setPointerInput(*layer, false);
  const auto& fade = el::fadeOf(v);
  el::setPointerInput(*layers[fade.pointerLayer], true);
  Tween::to(layers[1], el::kFadeSeconds, {{"alpha", fade.layer1}});
  Tween::to(layers[2], el::kFadeSeconds, {{"alpha", fade.layer2}});
  Tween::to(level->uiLayer, el::kFadeSeconds, {{"alpha", fade.uiLayer}}).onComplete(&EditingLayers::alphaUpdatComplete);
  return true;
}

void EditingLayers::alphaUpdatComplete() {
  // A fade that ends in the editor stays; one overtaken by play is undone.
  if (RunState::mode != RunState::PLAY_MODE) return;
  const auto level = currentLevel();
  if (!level) return;
  const auto surface = surfaceOf(level);
  if (surface && surface->spriteLayers.size() > 1 && surface->spriteLayers[1]) surface->spriteLayers[1]->set_alpha(1.0);
  if (level->uiLayer) level->uiLayer->set_alpha(1.0);
}

std::shared_ptr<game::Level> EditingLayers::currentLevel() {
  const auto& world = game::World::_instance;
  return world ? world->get_level() : nullptr;
}

std::shared_ptr<render::TileRenderSurface> EditingLayers::surfaceOf(const std::shared_ptr<game::Level>& level) {
  return level ? std::dynamic_pointer_cast<render::TileRenderSurface>(level->renderSurface) : nullptr;
}
