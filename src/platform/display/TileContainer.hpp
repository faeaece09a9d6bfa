#pragma once
#include <memory>
#include <vector>

#include "platform/display/Tile.hpp"

namespace platform::display {

// A tile that holds tiles, drawn first (index 0) to last; its transform, alpha, visibility, colour
// transform, blend mode, shader and tileset apply to everything inside.
//
// Indexes out of range are forgiving: insertion clamps to 0 … numTiles, reads and removals at a bad
// index give null. A tile lives in one container at a time: adding it elsewhere takes it out of where
// it was. A container cannot be put inside itself or its own tiles (traced and refused).
class TileContainer : public Tile {
 public:
  explicit TileContainer(double x = 0, double y = 0, double scaleX = 1, double scaleY = 1, double rotation = 0,
                         double originX = 0, double originY = 0);
  ~TileContainer() override;

  int get_numTiles() const { return static_cast<int>(tiles_.size()); }
  const std::vector<std::shared_ptr<Tile>>& tiles() const { return tiles_; }

  // On top; a tile already here moves to the top. Returns the tile (null when refused).
  std::shared_ptr<Tile> addTile(const std::shared_ptr<Tile>& tile);
  // A tile already here moves to the index (of the list without it).
  std::shared_ptr<Tile> addTileAt(const std::shared_ptr<Tile>& tile, int index);
  // Adds each in order; returns the list given.
  std::vector<std::shared_ptr<Tile>> addTiles(const std::vector<std::shared_ptr<Tile>>& tiles);
  // Not a tile of this container: nothing happens. Returns the argument.
  std::shared_ptr<Tile> removeTile(const std::shared_ptr<Tile>& tile);
  std::shared_ptr<Tile> removeTileAt(int index);
  // Removes the tiles from beginIndex to endIndex inclusive (an end past the last means the last).
  void removeTiles(int beginIndex = 0, int endIndex = 0x7fffffff);

  std::shared_ptr<Tile> getTileAt(int index) const;
  // -1 when it is not a tile of this container.
  int getTileIndex(const std::shared_ptr<Tile>& tile) const;
  // Moves a tile of this container to the index (clamped); others: nothing.
  void setTileIndex(const std::shared_ptr<Tile>& tile, int index);
  void swapTiles(const std::shared_ptr<Tile>& a, const std::shared_ptr<Tile>& b);
  void swapTilesAt(int a, int b);
  // True for the container itself and for any tile inside it, at any depth.
  bool contains(const std::shared_ptr<Tile>& tile) const;

  std::shared_ptr<Tile> clone() const override;
  bool isContainer() const override { return true; }
  void collectBounds(const geom::Matrix& toTarget, const Tileset* inherited, geom::Rectangle& acc,
                     bool& any) const override;

  // The drawing skips runs of tiles off the map without reading them: per block of kBlock consecutive
  // tiles, the box (in this container's space) round every picture in it. A block that may draw where
  // the box does not say (a container, a shader, a tile whose picture is not there yet) is never skipped.
  static constexpr std::size_t kBlock = 64;
  struct BlockBounds {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool empty = true;     // no picture in the block
    bool skippable = false;
  };
  // The box of block `block` (tiles block·kBlock …), with `inherited` the tileset the tiles without
  // their own draw from; brought up to date here when a tile of it changed since.
  const BlockBounds& blockBounds(std::size_t block, const Tileset* inherited) const;

 private:
  friend class Tile;
  friend class Tilemap;
  void detach(Tile& tile);
  // The tiles from `from` on moved: their places are written again and their blocks' boxes dropped.
  void placesChanged(std::size_t from);
  void childChanged(int index) const;

  std::vector<std::shared_ptr<Tile>> tiles_;
  struct Block {
    BlockBounds bounds;
    const Tileset* inherited = nullptr;
    bool fresh = false;
  };
  mutable std::vector<Block> blocks_;  // per kBlock tiles, filled as the drawing asks
  // Set on a tilemap's own top container only: the tilemap that draws this tree (non-owning; the
  // tilemap clears it when it dies).
  Tilemap* tilemap_ = nullptr;
};

using TileContainerPtr = std::shared_ptr<TileContainer>;

}  // namespace platform::display
