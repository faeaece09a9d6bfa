#pragma once
// The level's tile renderer: three view-sized tilemaps (background, foreground, interface), each holding one
// layer container whose children are the groups of one display order. In build mode it shows the entities'
// images as sprites instead.
#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <vector>

#include "base/math/Vector2D.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/TileContainer.hpp"
#include "platform/geom/Point.hpp"
#include "platform/geom/Rectangle.hpp"
#include "render/IRenderSurface.hpp"

namespace platform::display {
class Shape;
class Tilemap;
}  // namespace platform::display
namespace platform::dynamic {
template <class T>
class PropertyTable;
}  // namespace platform::dynamic
namespace game {
class Level;
}

namespace render {

class TileRenderSurface : public platform::display::Sprite, public IRenderSurface {
 public:
  static constexpr std::int32_t MAX_TEXTURE_SIZE = 4096;
  static constexpr std::int32_t LAYER_BG = 0;
  static constexpr std::int32_t kLayers = 3;
  using SpriteMap = std::map<std::int32_t, std::shared_ptr<platform::display::Sprite>>;

  // A surface with its three tilemaps shown (play mode). Only through here: a container that adds children
  // before it is owned leaves them without a parent, so they could never be taken off again.
  static std::shared_ptr<TileRenderSurface> create();
  struct Key {
   private:
    Key() = default;
    friend class TileRenderSurface;
  };
  explicit TileRenderSurface(Key);  // use create()
  ~TileRenderSurface() override;

  // The camera and the level read and write these by name: scroll, bgScroll, parallax, repeatBG, viewRect,
  // fgLayer (its scaleX is the zoom) and spriteLayers. scroll and viewRect are handed out as the surface's
  // own objects, so writing their x or y moves the surface.
  static const platform::dynamic::PropertyTable<TileRenderSurface>& properties();

  bool set_spriteMode(bool value) override;
  bool get_spriteMode() const { return _spriteMode; }
  std::int32_t getRectangleIndex(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { return -1; }
  void resize() override;
  void insert(const std::shared_ptr<core::Entity>& entity, std::int32_t layer, bool transient) override;
  void remove(const std::shared_ptr<core::Entity>& entity, std::int32_t layer, bool transient) override;
  void swapRenderLayer(const std::shared_ptr<core::Entity>& entity, std::int32_t order) override;
  using platform::display::Sprite::render;
  void render() override;
  void setMaskEnabled(bool enabled) override;
  void bgDirty() override { _bgDirty = true; }
  void cleanup() override;

  // The group container of a display order inside a layer container, made (with the groups below it) when
  // missing. Background orders own four children each: the group and its three wrap copies.
  static std::shared_ptr<platform::display::TileContainer> getRenderLayer(
      const std::shared_ptr<platform::display::TileContainer>& container, std::int32_t order, bool isBackground);
  // Group index of a display order: order 0 and below share the bottom group.
  static std::int32_t groupIndex(std::int32_t order) { return order > 1 ? order - 1 : 0; }
  // Whether the entity's tile is somewhere inside the layer's container.
  bool holds(const std::shared_ptr<core::Entity>& entity, std::int32_t layer) const;

  math::Vector2D scroll;
  math::Vector2D bgScroll;
  std::int32_t parallax = 0;
  bool repeatBG = false;
  std::shared_ptr<platform::display::Shape> bgMask;
  platform::geom::Rectangle viewRect;
  std::shared_ptr<platform::display::Sprite> spriteSurface;
  std::vector<std::shared_ptr<platform::display::Sprite>> spriteLayers;
  SpriteMap bgObjects;
  SpriteMap fgObjects;
  SpriteMap uiObjects;
  platform::geom::Point destPoint;
  bool _spriteMode = false;
  bool _bgDirty = true;
  std::shared_ptr<platform::display::Tilemap> tilemapBG;
  std::shared_ptr<platform::display::Tilemap> tilemapFG;
  std::shared_ptr<platform::display::Tilemap> tilemapUI;
  std::shared_ptr<platform::display::TileContainer> bgLayer;
  std::shared_ptr<platform::display::TileContainer> fgLayer;
  std::shared_ptr<platform::display::TileContainer> uiLayer;
  // Wrap rectangle per background group; a group without one is left unwrapped.
  std::vector<std::optional<platform::geom::Rectangle>> layerRects;

  // Background pass steps, public for the camera's tests and tools.
  void renderRepeatingBG();
  void buildRepeatLayers();
  static void copyTile(const platform::display::Tile& tile, platform::display::TileContainer& container);
  void buildSpriteSurface();
  void cleanSpriteSurface();

 private:
  void resetPos();
  void backgroundPass(double ox, double oy);
  platform::geom::Rectangle computeViewRect() const;
  SpriteMap& insertMap(std::int32_t layer) { return layer == 0 ? bgObjects : layer == 2 ? uiObjects : fgObjects; }
  SpriteMap& removeMap(std::int32_t layer) { return layer == 0 ? bgObjects : layer == 1 ? fgObjects : uiObjects; }
  void fileSprite(const std::shared_ptr<core::Entity>& entity, std::int32_t layer);
  void unfileSprite(const std::shared_ptr<core::Entity>& entity, std::int32_t layer);

  bool cleaned_ = false;  // the object maps are gone: the level unloaded
};

}  // namespace render
