#pragma once
// A rectangular face of any size drawn from a slice set: a tile map of nine tiles where the corners
// keep their size, the edges stretch along their edge and the centre both ways. Resizing only moves
// and scales tiles; the slice set's picture is shared and never redrawn.
#include <array>
#include <memory>

#include "widgets/components/CornerStyle.hpp"

namespace platform::display {
class DisplayObjectContainer;
class Tile;
class Tilemap;
}  // namespace platform::display

namespace com::corvix::components {

class NineSlice;

class SlicedRect {
 public:
  // Wider or taller faces are refused: nothing on screen is that large.
  static constexpr double kMaxSize = 1 << 20;

  struct Corners {
    CornerStyle topLeft = CornerStyle::Round;
    CornerStyle topRight = CornerStyle::Round;
    CornerStyle bottomLeft = CornerStyle::Round;
    CornerStyle bottomRight = CornerStyle::Round;
  };

  // 100 × 100, all corners round; the tiles stay at (0, 0) until the first resize.
  explicit SlicedRect(std::shared_ptr<NineSlice> slices);
  ~SlicedRect();
  SlicedRect(const SlicedRect&) = delete;
  SlicedRect& operator=(const SlicedRect&) = delete;

  const std::shared_ptr<NineSlice>& get_slices() const { return slices_; }
  // Swaps the look and lays the tiles out again at the current size; the tiles keep their ids.
  const std::shared_ptr<NineSlice>& set_slices(const std::shared_ptr<NineSlice>& value);

  // Corner tiles show the corner piece when Round, the centre piece when Square.
  void configureCorners();
  void makeSquare();
  // Takes the other's corners (not its slice set).
  void copyConfig(const SlicedRect& other);

  void addChildren(platform::display::DisplayObjectContainer& parent);
  void removeChildren(platform::display::DisplayObjectContainer& parent);
  void move(int x, int y);
  // Truncates to whole pixels. Later tiles draw over earlier ones, so a face narrower than two pieces
  // shows its right and bottom corners on top. A size that is not a number from 0 to kMaxSize is traced
  // and ignored.
  void resize(double w, double h);

  std::shared_ptr<platform::display::Tilemap> tilemap;
  // Top-left … bottom-right, row by row: also the order they were added to the tile map.
  std::shared_ptr<platform::display::Tile> tileTL, tileTC, tileTR, tileCL, tileCC, tileCR, tileBL, tileBC, tileBR;
  Corners corners;
  int width = 100;
  int height = 100;

 private:
  std::array<platform::display::Tile*, 9> tiles() const;
  int sliceSize() const;

  std::shared_ptr<NineSlice> slices_;
};

}  // namespace com::corvix::components
