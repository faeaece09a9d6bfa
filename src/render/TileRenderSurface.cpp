#include "render/TileRenderSurface.hpp"

#include "app/RunState.hpp"
#include "core/Entity.hpp"
#include "game/World.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tile.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/system/Trace.hpp"

namespace render {

TileRenderSurface::TileRenderSurface() : container(std::make_shared<platform::display::Sprite>()) {
  container->set_name("render surface");
  for (auto& layer : layers) {
    layer = std::make_shared<platform::display::Tilemap>(RunState::WIDTH, RunState::HEIGHT);
    container->addChild(layer);
  }
  fgLayer = layers[1];
  viewRect = platform::geom::Rectangle(0, 0, RunState::WIDTH, RunState::HEIGHT);
}

TileRenderSurface::~TileRenderSurface() = default;

void TileRenderSurface::resize() {
  auto world = game::World::_instance;
  const bool whole = RunState::scaleMode == ScaleMode::ExpandView || !world;
  const int w = whole ? RunState::WIDTH : world->get_viewWidth();
  const int h = whole ? RunState::HEIGHT : world->get_viewHeight();
  for (auto& layer : layers) {
    layer->set_width(w);
    layer->set_height(h);
  }
  viewRect = platform::geom::Rectangle(0, 0, w, h);
  container->set_x(0);
  container->set_y(0);
}

// The display list draws the tiles; a frame only settles the background flag.
void TileRenderSurface::render() { backgroundDirty = false; }

void TileRenderSurface::cleanup() {
  for (auto& layer : layers) layer->removeTiles();
}

namespace {
bool validLayer(std::int32_t layer) { return layer >= 0 && layer < TileRenderSurface::kLayers; }
}  // namespace

void TileRenderSurface::insert(const std::shared_ptr<core::Entity>& entity, std::int32_t layer, bool attached) {
  (void)attached;  // attachments are drawn like any other tile
  if (!entity || !entity->tile || !validLayer(layer)) {
    TRACE("ERROR - cannot insert into render layer " + std::to_string(layer));
    return;
  }
  // A tile is on one layer at a time.
  for (auto& other : layers)
    if (other != layers[layer] && other->getTileIndex(entity->tile) >= 0) other->removeTile(entity->tile);
  if (layers[layer]->getTileIndex(entity->tile) < 0) layers[layer]->addTile(entity->tile);
}

void TileRenderSurface::remove(const std::shared_ptr<core::Entity>& entity, std::int32_t layer, bool attached) {
  (void)attached;
  (void)layer;  // the tile leaves whichever layer holds it
  if (!entity || !entity->tile) return;
  for (auto& held : layers)
    if (held->getTileIndex(entity->tile) >= 0) held->removeTile(entity->tile);
}

void TileRenderSurface::swapRenderLayer(const std::shared_ptr<core::Entity>& entity, std::int32_t layer) {
  insert(entity, layer, false);
}

bool TileRenderSurface::holds(const std::shared_ptr<core::Entity>& entity, std::int32_t layer) const {
  if (!entity || !entity->tile || !validLayer(layer)) return false;
  return layers[layer]->getTileIndex(entity->tile) >= 0;
}

}  // namespace render
