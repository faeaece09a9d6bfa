#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "platform/geom/Rectangle.hpp"

namespace platform::display {

class BitmapData;

// An atlas: one bitmap and a list of rectangles on it. A rectangle's id is its position in the list
// (0, 1, … in the order added); ids never change, and the same rectangle may be added twice.
// A rectangle that reaches past the bitmap's edge is cut to the bitmap when drawn.
class Tileset {
 public:
  explicit Tileset(std::shared_ptr<BitmapData> bitmapData, const std::vector<geom::Rectangle>& rects = {});
  ~Tileset();

  const std::shared_ptr<BitmapData>& get_bitmapData() const { return bitmapData_; }
  // Tiles keep their ids; they draw from the new bitmap on the next frame.
  void set_bitmapData(const std::shared_ptr<BitmapData>& bd) { bitmapData_ = bd; }

  // The new rectangle's id.
  int addRect(const geom::Rectangle& rect);
  // Whether a rectangle with the same x, y, width and height is in the list.
  bool hasRect(const geom::Rectangle& rect) const { return getRectID(rect) >= 0; }
  // The id of the first equal rectangle, -1 when there is none.
  int getRectID(const geom::Rectangle& rect) const;
  // The rectangle of an id; none for an id that is not in the list.
  std::optional<geom::Rectangle> getRect(int id) const;
  int get_numRects() const { return static_cast<int>(rects_.size()); }
  const std::vector<geom::Rectangle>& rects() const { return rects_; }

  // A new tileset over the same bitmap with a copy of the rectangles.
  std::shared_ptr<Tileset> clone() const;

 private:
  std::shared_ptr<BitmapData> bitmapData_;
  std::vector<geom::Rectangle> rects_;
};

using TilesetPtr = std::shared_ptr<Tileset>;

}  // namespace platform::display
