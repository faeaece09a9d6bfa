#pragma once
// The sprite editor's pixel algorithms as plain functions over ARGB pictures: brush squares, line stepping,
// strokes that touch each pixel once with their corner pass, rectangle and ellipse outlines. The canvas is a
// thin view that calls them; none of them allocates per pixel.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <memory>

#include "platform/geom/Rectangle.hpp"

namespace platform::display {
class BitmapData;
}

namespace ui::imageeditor::v2::pixelops {

// The largest brush square the shapes and strokes take; larger sizes are cut to it.
inline constexpr std::int32_t kMaxBrush = 256;
// How far outside the picture a stroke or line end may lie; further ends are refused (each step of a line
// is visited, so an end a billion pixels away would hang the editor).
inline constexpr std::int64_t kReach = 16384;

// One pixel a stroke painted: the colour painted, the colour before, the brush size, the pixel.
struct StrokePixel {
  std::uint32_t c = 0;
  std::uint32_t p = 0;
  std::int32_t s = 1;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// The pixels of a stroke, looked up by pixel and walked in the order they were painted. Open addressing on
// the packed pixel pair: a look-up hashes two integers and allocates nothing; the text key of a pixel is
// toKey's "x,y".
class StrokeMap {
 public:
  static std::string toKey(std::int32_t x, std::int32_t y);
  // The pixel a text key names; false for a text that is not "x,y".
  static bool parseKey(const std::string& key, std::int32_t& x, std::int32_t& y);

  bool contains(std::int64_t x, std::int64_t y) const { return slotOf(x, y) >= 0; }
  const StrokePixel* find(std::int32_t x, std::int32_t y) const;
  std::size_t count(const std::string& key) const;
  // A new record for the pixel, or null when the map holds it already.
  StrokePixel* add(std::int32_t x, std::int32_t y);
  bool erase(std::int32_t x, std::int32_t y);
  std::size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }
  void clear();
  // Every pixel held, in the order of painting.
  std::vector<StrokePixel> pixels() const;

  // Walking by position: positions stay valid while only erase runs (erasing compacts nothing).
  std::size_t positions() const { return entries_.size(); }
  bool liveAt(std::size_t i) const { return alive_[i] != 0; }
  const StrokePixel& at(std::size_t i) const { return entries_[i]; }
  void eraseAt(std::size_t i);

 private:
  static std::uint64_t hashOf(std::int32_t x, std::int32_t y);
  // The table slot holding the pixel, or −1.
  std::int64_t slotOf(std::int64_t x, std::int64_t y) const;
  void rebuild(std::size_t tableSize);

  std::vector<StrokePixel> entries_;
  std::vector<std::uint8_t> alive_;
  // Entry index per slot; kEmpty, or kGone where an entry was erased.
  std::vector<std::int32_t> table_;
  std::size_t live_ = 0;
  std::size_t used_ = 0;  // slots not empty (live and gone)
};

// One brush square without blending: a single pixel for size 1, else size × size centred on the pixel
// (half = size / 2), its corner aligned to multiples of size when snapping. `scratch` is the caller's
// rectangle, reused so that nothing is made per pixel.
void paint(platform::display::BitmapData& target, std::int32_t x, std::int32_t y, std::uint32_t color,
           std::int32_t size, bool snap, platform::geom::Rectangle& scratch);
// Clears a square to transparent: one pixel for size 1, else (x − size/2, y − size/2) in real numbers.
void erase(platform::display::BitmapData& target, std::int32_t x, std::int32_t y, std::int32_t size);

// The top-left image-sized part of `buffer` composited source-over onto `image` with its corner at (dx, dy).
// Transparent buffer pixels are skipped and opaque ones written as they are; only partly transparent runs go
// through the picture's own blending, so merging a mostly empty buffer costs one read per pixel.
void merge(platform::display::BitmapData& image, const std::shared_ptr<platform::display::BitmapData>& buffer,
           std::int32_t dx, std::int32_t dy);

// Integer Bresenham from (x0, y0) to (x1, y1), both ends included; visit(x, y) per pixel.
template <class Visit>
void bresenham(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, Visit&& visit) {
  const bool steep = (y1 > y0 ? y1 - y0 : y0 - y1) > (x1 > x0 ? x1 - x0 : x0 - x1);
  if (steep) {
    std::swap(x0, y0);
    std::swap(x1, y1);
  }
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const std::int64_t dx = x1 - x0;
  const std::int64_t dy = y1 > y0 ? y1 - y0 : y0 - y1;
  std::int64_t error = dx / 2;
  std::int64_t y = y0;
  const std::int64_t ystep = y0 < y1 ? 1 : -1;
  for (std::int64_t x = x0; x <= x1; ++x) {
    if (steep)
      visit(static_cast<std::int32_t>(y), static_cast<std::int32_t>(x));
    else
      visit(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    error -= dy;
    if (error < 0) {
      y += ystep;
      error += dx;
    }
  }
}

// Whether both ends of a segment lie within kReach of a width × height picture.
bool withinReach(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, std::int64_t width,
                 std::int64_t height);

// One segment of a stroke into the image: each pixel not yet in `path` is recorded (with the colour it had)
// and painted; pixels already in it are skipped. A segment of one pixel already held does nothing at all
// (false); otherwise true.
bool strokeSegment(platform::display::BitmapData& image, StrokeMap& path, std::int32_t x0, std::int32_t y0,
                   std::int32_t x1, std::int32_t y1, std::uint32_t color, std::int32_t size, bool snap,
                   platform::geom::Rectangle& scratch);
// The pixel-perfect pass over the whole stroke: a pixel with exactly one pair of brush-distance neighbours
// at a right angle (above+right, right+below, below+left, left+above) is a staircase corner: it gets its
// earlier colour back and leaves the stroke. Pixels are visited in painting order, and one removed no
// longer counts for those visited after it.
void cornerPass(platform::display::BitmapData& image, StrokeMap& path, bool snap, platform::geom::Rectangle& scratch);

// A straight line painted pixel by pixel.
void line(platform::display::BitmapData& target, std::int32_t x0, std::int32_t y0, std::int32_t x1,
          std::int32_t y1, std::uint32_t color, std::int32_t size, bool snap, platform::geom::Rectangle& scratch);
// The outline of the box spanned by two pixels; with fill, flooded from the box's middle.
void rectangle(platform::display::BitmapData& target, std::int32_t x0, std::int32_t y0, std::int32_t x1,
               std::int32_t y1, std::uint32_t color, std::int32_t size, bool fill, bool snap,
               platform::geom::Rectangle& scratch);
// Where a shape's fill starts: the middle of the drag, limited to the picture.
void fillStart(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t width,
               std::int32_t height, std::int32_t& fx, std::int32_t& fy);
// The ellipse inscribed in the box: thin (size 1) by angles, thick by distances. Returns whether it was
// flooded from the fill start (a thin fill that the caller reports).
bool ellipse(platform::display::BitmapData& target, std::int32_t x0, std::int32_t y0, std::int32_t x1,
             std::int32_t y1, std::uint32_t color, std::int32_t size, bool fill, bool snap,
             platform::geom::Rectangle& scratch);

}  // namespace ui::imageeditor::v2::pixelops
