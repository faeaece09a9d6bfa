#pragma once
#include <memory>
#include <vector>

#include "platform/display/DisplayObject.hpp"
#include "platform/display/TileContainer.hpp"

namespace platform::display {

class Tileset;

// A display object that draws tiles from atlases, clipped to its own width × height rectangle
// (0, 0, width, height in its own space). Its size is a clip, not a scale: setting width or height
// resizes the rectangle (whole pixels) and leaves the tiles alone. Hit tests and bounds use the
// rectangle, whatever the tiles; a pointer hit goes to the nearest interactive ancestor, as a bitmap's
// does.
//
// Its tiles sit in a top container (the `parent` of the tilemap's own tiles). Drawing batches the
// tiles: consecutive tiles from one bitmap, with one blend mode and shader, are one GPU draw.
// With tileAlphaEnabled, tileColorTransformEnabled or tileBlendModeEnabled off, the tiles' own
// alpha, colour transforms or blend modes are not drawn (the map's own still apply).
class Tilemap : public DisplayObject {
 public:
  Tilemap(int width, int height, std::shared_ptr<Tileset> tileset = nullptr, bool smoothing = true);
  ~Tilemap() override;

  // The tileset of tiles that bring none of their own.
  const std::shared_ptr<Tileset>& get_tileset() const { return tileset_; }
  void set_tileset(const std::shared_ptr<Tileset>& ts);
  bool get_smoothing() const { return smoothing_; }
  void set_smoothing(bool v);
  bool get_tileAlphaEnabled() const { return tileAlphaEnabled_; }
  void set_tileAlphaEnabled(bool v);
  bool get_tileColorTransformEnabled() const { return tileColorTransformEnabled_; }
  void set_tileColorTransformEnabled(bool v);
  bool get_tileBlendModeEnabled() const { return tileBlendModeEnabled_; }
  void set_tileBlendModeEnabled(bool v);

  // Reading gives the clip's size in the parent's space (scaled as any display object's size is);
  // setting resizes the clip (to whole pixels, at least 0).
  double set_width(double v) override;
  double set_height(double v) override;
  // The clip size itself.
  int clipWidth() const { return width_; }
  int clipHeight() const { return height_; }

  // --- the tiles (as a TileContainer's) ---
  int get_numTiles() const { return root_->get_numTiles(); }
  std::shared_ptr<Tile> addTile(const std::shared_ptr<Tile>& tile) { return root_->addTile(tile); }
  std::shared_ptr<Tile> addTileAt(const std::shared_ptr<Tile>& tile, int index) { return root_->addTileAt(tile, index); }
  std::vector<std::shared_ptr<Tile>> addTiles(const std::vector<std::shared_ptr<Tile>>& tiles) {
    return root_->addTiles(tiles);
  }
  std::shared_ptr<Tile> removeTile(const std::shared_ptr<Tile>& tile) { return root_->removeTile(tile); }
  std::shared_ptr<Tile> removeTileAt(int index) { return root_->removeTileAt(index); }
  void removeTiles(int beginIndex = 0, int endIndex = 0x7fffffff) { root_->removeTiles(beginIndex, endIndex); }
  std::shared_ptr<Tile> getTileAt(int index) const { return root_->getTileAt(index); }
  int getTileIndex(const std::shared_ptr<Tile>& tile) const { return root_->getTileIndex(tile); }
  void setTileIndex(const std::shared_ptr<Tile>& tile, int index) { root_->setTileIndex(tile, index); }
  void swapTiles(const std::shared_ptr<Tile>& a, const std::shared_ptr<Tile>& b) { root_->swapTiles(a, b); }
  void swapTilesAt(int a, int b) { root_->swapTilesAt(a, b); }
  // True for any tile in the map, at any depth.
  bool contains(const std::shared_ptr<Tile>& tile) const { return tile && tile.get() != root_.get() && root_->contains(tile); }
  // The top container that holds the map's own tiles.
  const std::shared_ptr<TileContainer>& tileRoot() const { return root_; }

  // A tile changed somewhere in the tree: ask for a redraw (cheap when already asked).
  void tilesChanged() {
    if (!isRenderDirty()) invalidate();
  }

  void render(render::RenderSession& session) const override;
  // Appends the boxes, in the map's space and cut to its rectangle, of the pictures its visible tiles
  // draw: what a faded map must know to tell whether its tiles would show through each other.
  void collectTileBoxes(std::vector<geom::Rectangle>& out) const;

 protected:
  bool ownBounds(geom::Rectangle& out, bool withStroke) const override;
  bool hitTestOwn(double localX, double localY, bool shapeFlag) const override;

 private:
  std::shared_ptr<TileContainer> root_;
  std::shared_ptr<Tileset> tileset_;
  int width_;
  int height_;
  bool smoothing_;
  bool tileAlphaEnabled_ = true;
  bool tileColorTransformEnabled_ = true;
  bool tileBlendModeEnabled_ = true;
};

using TilemapPtr = std::shared_ptr<Tilemap>;

}  // namespace platform::display
