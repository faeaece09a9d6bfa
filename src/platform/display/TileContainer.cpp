/*
 * Keeps an ordered list of child tiles, the links from each child back to its parent, and a cache
 * of bounds per block of kBlock tiles. Edits to the list follow one pattern: alter tiles_, repair
 * the stored places and the cache, then call changed() once the links agree again. Each child's
 * indexInParent_ must equal its position in tiles_, because lookups, removal and change notices
 * use it without searching. Blocks are recomputed lazily, when blockBounds is next asked for them.
 */
#include "platform/display/TileContainer.hpp"

#include <algorithm>
#include <cmath>

#include "platform/display/Tilemap.hpp"
#include "platform/system/Trace.hpp"

namespace platform::display {

TileContainer::TileContainer(double x, double y, double scaleX, double scaleY, double rotation, double originX,
                             double originY)
    : Tile(-1, x, y, scaleX, scaleY, rotation, originX, originY) {}

// Children may outlive the container through other shared pointers; a parentRaw_ left set would
// send their next change notice into freed memory.
TileContainer::~TileContainer() {
  for (auto& t : tiles_) {
    t->parentRaw_ = nullptr;
    t->parent_.reset();
    t->indexInParent_ = -1;
  }
}

// Sends no notice; the caller does that. The tile's fields are reset before the erase, because the
// list may hold the last reference and `tile` may be gone afterwards.
void TileContainer::detach(Tile& tile) {
  if (tile.parentRaw_ != this) return;
  const auto place = static_cast<std::size_t>(tile.indexInParent_);
  tile.parentRaw_ = nullptr;
  tile.parent_.reset();
  tile.indexInParent_ = -1;
  tiles_.erase(tiles_.begin() + static_cast<std::ptrdiff_t>(place));
  placesChanged(place);
}

// Call after any insert or erase, with the first position whose tile differs. Blocks wholly before
// it survive, the rest are dropped: if kBlock were 100, from = 250 would keep blocks 0 and 1.
void TileContainer::placesChanged(std::size_t from) {
  for (std::size_t i = from; i < tiles_.size(); ++i) tiles_[i]->indexInParent_ = static_cast<int>(i);
  const std::size_t keep = from / kBlock;
  if (blocks_.size() > keep) blocks_.resize(keep);
}

void TileContainer::childChanged(int index) const {
  // A block beyond the end of blocks_ has no cached bounds, so there is nothing to mark.
  if (const auto block = static_cast<std::size_t>(index) / kBlock; index >= 0 && block < blocks_.size())
    blocks_[block].fresh = false;
}

// Gives the box around one block's pictures in this container's space, reusing the cached one
// while no tile changed and the inherited tileset is the same. The container's own tileset is not
// consulted, so `inherited` must already be what its tiles fall back to. The reference points into
// blocks_ and may dangle once that vector is resized.
const TileContainer::BlockBounds& TileContainer::blockBounds(std::size_t block, const Tileset* inherited) const {
  if (blocks_.size() <= block) blocks_.resize(block + 1);
  Block& b = blocks_[block];
  if (b.fresh && b.inherited == inherited) return b.bounds;
  b = Block{{}, inherited, true};
  BlockBounds& out = b.bounds;
  out.skippable = true;
  const std::size_t end = std::min(tiles_.size(), (block + 1) * kBlock);
  for (std::size_t i = block * kBlock; i < end && out.skippable; ++i) {
    const Tile& t = *tiles_[i];
    geom::Rectangle src;
    // A container's contents can change without this block being marked, and a tile without a
    // source rectangle has no corners to measure. Once skippable is false the edges may be half
    // built and must not be used.
    if (t.isContainer() || t.get_shader() || !t.sourceRect(t.get_tileset() ? t.get_tileset().get() : inherited, src)) {
      out.skippable = false;
      break;
    }
    const geom::Matrix m = t.localTransform();
    const double xs[4] = {0, src.width, 0, src.width};
    const double ys[4] = {0, 0, src.height, src.height};
    // All four corners are mapped, since rotation or mirroring can make any of them the outermost;
    // the first one seeds every edge.
    for (int k = 0; k < 4; ++k) {
      const double x = m.a * xs[k] + m.c * ys[k] + m.tx;
      const double y = m.b * xs[k] + m.d * ys[k] + m.ty;
      if (!std::isfinite(x) || !std::isfinite(y)) {
        out.skippable = false;
        break;
      }
      if (out.empty) {
        out.left = out.right = x;
        out.top = out.bottom = y;
        out.empty = false;
      } else {
        out.left = std::min(out.left, x);
        out.right = std::max(out.right, x);
        out.top = std::min(out.top, y);
        out.bottom = std::max(out.bottom, y);
      }
    }
  }
  return out;
}

std::shared_ptr<Tile> TileContainer::addTile(const std::shared_ptr<Tile>& tile) {
  return addTileAt(tile, get_numTiles());  // clamped to the top, also for a tile already here
}

std::shared_ptr<Tile> TileContainer::addTileAt(const std::shared_ptr<Tile>& tile, int index) {
  if (!tile) return nullptr;
  // A cycle would make the climbs along parentRaw_ endless. Both refusals come before any list is
  // touched, so a refused tile stays where it was.
  for (const Tile* p = this; p; p = p->parentRaw_) {
    if (p == tile.get()) {
      TRACE("addTileAt: a tile container cannot hold itself or a container it is in");
      return nullptr;
    }
  }
  // owningTilemap reads tilemap_ only at the top of a tree, so a nested one would go unseen.
  if (tile->isContainer() && static_cast<const TileContainer&>(*tile).tilemap_) {
    TRACE("addTileAt: the top container of a tilemap cannot be put in another container");
    return nullptr;
  }
  std::size_t moved = tiles_.size();  // the first place whose tile changed
  // Within the same container the index counts after the removal: in A B C D, moving A to 2 gives
  // B C A D, and places are renumbered from 0, the smaller of the old and new positions.
  if (tile->parentRaw_ == this) {
    moved = static_cast<std::size_t>(tile->indexInParent_);
    tiles_.erase(tiles_.begin() + tile->indexInParent_);
  } else if (TileContainer* old = tile->parentRaw_) {
    // Keep the tile alive while it moves: the old container may hold the last reference.
    std::shared_ptr<Tile> keep = tile;
    old->detach(*tile);
    // The old container may belong to another tilemap, which needs its own redraw.
    old->changed();
  }
  index = std::clamp(index, 0, get_numTiles());
  tiles_.insert(tiles_.begin() + index, tile);
  placesChanged(std::min(moved, static_cast<std::size_t>(index)));
  tile->parentRaw_ = this;
  // When no shared_ptr owns this container the lock gives null: get_parent() then returns null,
  // while change notices still work through parentRaw_.
  tile->parent_ = std::static_pointer_cast<TileContainer>(weak_from_this().lock());
  changed();
  return tile;
}

// Returns the list as given, refused tiles included. A tile listed twice ends at its last
// position, so A B A adds B A.
std::vector<std::shared_ptr<Tile>> TileContainer::addTiles(const std::vector<std::shared_ptr<Tile>>& tiles) {
  for (const auto& t : tiles) addTile(t);
  return tiles;
}

std::shared_ptr<Tile> TileContainer::removeTile(const std::shared_ptr<Tile>& tile) {
  if (!tile || tile->parentRaw_ != this) return tile;
  detach(*tile);
  changed();
  return tile;
}

std::shared_ptr<Tile> TileContainer::removeTileAt(int index) {
  if (index < 0 || index >= get_numTiles()) return nullptr;
  // A copy rather than a reference into tiles_, because detach erases that slot while removeTile
  // still has to return the tile.
  std::shared_ptr<Tile> tile = tiles_[static_cast<std::size_t>(index)];
  return removeTile(tile);
}

// Both ends are inclusive: with five tiles, (1, 3) leaves the first and the last. An empty
// container gives endIndex −1 and returns early. The whole range costs one renumbering and one
// notice.
void TileContainer::removeTiles(int beginIndex, int endIndex) {
  beginIndex = std::max(beginIndex, 0);
  endIndex = std::min(endIndex, get_numTiles() - 1);
  if (beginIndex > endIndex) return;
  auto first = tiles_.begin() + beginIndex, last = tiles_.begin() + endIndex + 1;
  for (auto it = first; it != last; ++it) {
    (*it)->parentRaw_ = nullptr;
    (*it)->parent_.reset();
    (*it)->indexInParent_ = -1;
  }
  tiles_.erase(first, last);
  placesChanged(static_cast<std::size_t>(beginIndex));
  changed();
}

std::shared_ptr<Tile> TileContainer::getTileAt(int index) const {
  if (index < 0 || index >= get_numTiles()) return nullptr;
  return tiles_[static_cast<std::size_t>(index)];
}

int TileContainer::getTileIndex(const std::shared_ptr<Tile>& tile) const {
  if (!tile || tile->parentRaw_ != this) return -1;
  return tile->indexInParent_;
}

// `index` is the final position, as the tile is taken out before it is put back.
void TileContainer::setTileIndex(const std::shared_ptr<Tile>& tile, int index) {
  int from = getTileIndex(tile);
  if (from < 0) return;
  index = std::clamp(index, 0, get_numTiles() - 1);
  if (from == index) return;
  tiles_.erase(tiles_.begin() + from);
  tiles_.insert(tiles_.begin() + index, tile);
  placesChanged(static_cast<std::size_t>(std::min(from, index)));
  changed();
}

void TileContainer::swapTiles(const std::shared_ptr<Tile>& a, const std::shared_ptr<Tile>& b) {
  swapTilesAt(getTileIndex(a), getTileIndex(b));
}

void TileContainer::swapTilesAt(int a, int b) {
  if (a < 0 || b < 0 || a >= get_numTiles() || b >= get_numTiles() || a == b) return;
  std::swap(tiles_[static_cast<std::size_t>(a)], tiles_[static_cast<std::size_t>(b)]);
  // No other tile moves, so the affected blocks are only marked stale instead of cutting the cache
  // as placesChanged does.
  for (const int i : {a, b}) {
    tiles_[static_cast<std::size_t>(i)]->indexInParent_ = i;
    childChanged(i);
  }
  changed();
}

// True for the container itself and for tiles at any depth; false for null.
bool TileContainer::contains(const std::shared_ptr<Tile>& tile) const {
  for (const Tile* t = tile.get(); t; t = t->parentRaw_)
    if (t == this) return true;
  return false;
}

std::shared_ptr<Tile> TileContainer::clone() const {
  auto c = std::make_shared<TileContainer>();
  copyPropertiesTo(*c);
  // The virtual clone copies nested containers in full, and addTile links each copy to the new
  // parent.
  for (const auto& t : tiles_) c->addTile(t->clone());
  return c;
}

void TileContainer::collectBounds(const geom::Matrix& toTarget, const Tileset* inherited, geom::Rectangle& acc,
                                  bool& any) const {
  const Tileset* ts = get_tileset() ? get_tileset().get() : inherited;
  for (const auto& t : tiles_) {
    geom::Matrix m = t->localTransform();
    // Child to container first, then container to target. The container adds no rectangle of its
    // own.
    m.concat(toTarget);
    t->collectBounds(m, ts, acc, any);
  }
}

}  // namespace platform::display
