/*
 * Paints brush squares, strokes, lines, boxes and ellipses into a picture and lays one picture
 * over another. Shapes and lines come down to a series of paint calls, so brush size and snapping
 * are settled in one place. strokeSegment also records each new pixel with its earlier colour in a
 * StrokeMap, which cornerPass then reads to take staircase corners back out. Box and ellipse count
 * in 64 bits and skip what cannot reach the picture; their fills run last because the outline has
 * to bound them.
 */
#include "editor/sprite/PixelOps.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/display/BitmapData.hpp"
#include "platform/geom/Rectangle.hpp"

namespace ui::imageeditor::v2::pixelops {

namespace {

// A probe stops at an empty slot but walks on past a gone one.
constexpr std::int32_t kPixelEmpty = -1;
constexpr std::int32_t kPixelGone = -2;

bool pixelFitsInt32(std::int64_t v) {
  return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// Calls fn(v) for each v of [lo, hi] that lies in [aLo, aHi] or [bLo, bHi], ascending, each once: the shapes
// walk only the rows and columns that can reach the picture, so a box a million pixels wide costs no more
// than the picture.
template <class Fn>
void pixelForEachIn(std::int64_t lo, std::int64_t hi, std::int64_t aLo, std::int64_t aHi, std::int64_t bLo,
                    std::int64_t bHi, Fn&& fn) {
  // Both windows are first cut to [lo, hi]; one that ends up reversed is dropped.
  aLo = std::max(aLo, lo);
  aHi = std::min(aHi, hi);
  bLo = std::max(bLo, lo);
  bHi = std::min(bHi, hi);
  const bool hasA = aLo <= aHi, hasB = bLo <= bHi;
  if (hasA && hasB) {
    if (bLo < aLo) {
      std::swap(aLo, bLo);
      std::swap(aHi, bHi);
    }
    // Overlapping or touching windows become one run, so no value is visited twice. For [0, 9]
    // with windows [-3, 4] and [5, 20], 5 <= 4 + 1 holds and 0 to 9 is walked once.
    if (bLo <= aHi + 1) {
      for (std::int64_t v = aLo; v <= std::max(aHi, bHi); ++v) fn(v);
      return;
    }
  }
  if (hasA)
    for (std::int64_t v = aLo; v <= aHi; ++v) fn(v);
  if (hasB)
    for (std::int64_t v = bLo; v <= bHi; ++v) fn(v);
}

// A shape's brush square at a pixel that may lie far off the picture (where it paints nothing anyway).
struct PixelPen {
  platform::display::BitmapData& target;
  std::uint32_t color;
  std::int32_t size;
  bool snap;
  platform::geom::Rectangle& scratch;
  std::int64_t margin;

  void operator()(std::int64_t x, std::int64_t y) const {
    // Tested in 64 bits before the casts below, which would otherwise wrap far coordinates back
    // onto the picture. Even a snapped square reaches no further than about size pixels from its
    // pixel, so the callers' margin of 2 × size + 2 drops nothing visible.
    if (x < -margin || y < -margin || x > target.get_width() + margin || y > target.get_height() + margin) return;
    paint(target, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), color, size, snap, scratch);
  }
};

// Halves go up for either sign: 2.5 becomes 3 and -2.5 becomes -2.
std::int64_t pixelRound(double v) { return static_cast<std::int64_t>(std::floor(v + 0.5)); }

}  // namespace

std::string StrokeMap::toKey(std::int32_t x, std::int32_t y) { return std::to_string(x) + "," + std::to_string(y); }

// The whole text must match: "3,-4" passes, while "3, 4" and "3,4x" fail. x may already be
// overwritten when the result is false.
bool StrokeMap::parseKey(const std::string& key, std::int32_t& x, std::int32_t& y) {
  const char* begin = key.data();
  const char* end = begin + key.size();
  auto [afterX, errX] = std::from_chars(begin, end, x);
  if (errX != std::errc() || afterX == end || *afterX != ',') return false;
  auto [afterY, errY] = std::from_chars(afterX + 1, end, y);
  return errY == std::errc() && afterY == end;
}

std::uint64_t StrokeMap::hashOf(std::int32_t x, std::int32_t y) {
  // y goes through an unsigned 32-bit cast so that a negative y does not spread its sign bits over
  // x. The mixing below matters because callers keep only the low bits.
  std::uint64_t k = (std::uint64_t(std::uint32_t(x)) << 32) | std::uint32_t(y);
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdULL;
  k ^= k >> 33;
  k *= 0xc4ceb9fe1a85ec53ULL;
  k ^= k >> 33;
  return k;
}

// Linear probing from the hashed slot. The table size is a power of two, so the mask wraps the
// index, and add keeps at least half the slots empty, so the loop ends. Coordinates beyond 32
// bits, which cornerPass can ask for, are simply not held.
std::int64_t StrokeMap::slotOf(std::int64_t x, std::int64_t y) const {
  if (table_.empty() || !pixelFitsInt32(x) || !pixelFitsInt32(y)) return -1;
  const std::size_t mask = table_.size() - 1;
  for (std::size_t i = hashOf(std::int32_t(x), std::int32_t(y)) & mask;; i = (i + 1) & mask) {
    const std::int32_t e = table_[i];
    if (e == kPixelEmpty) return -1;
    if (e >= 0 && entries_[std::size_t(e)].x == x && entries_[std::size_t(e)].y == y) return std::int64_t(i);
  }
}

// The pointer leads into entries_, so the next add may invalidate it by growing or compacting the
// vector.
const StrokePixel* StrokeMap::find(std::int32_t x, std::int32_t y) const {
  const std::int64_t slot = slotOf(x, y);
  return slot < 0 ? nullptr : &entries_[std::size_t(table_[std::size_t(slot)])];
}

std::size_t StrokeMap::count(const std::string& key) const {
  std::int32_t x = 0, y = 0;
  return parseKey(key, x, y) && contains(x, y) ? 1 : 0;
}

// Drops erased entries, keeping the rest in painting order, and indexes them anew. Entry positions
// change here, so no walk by position may span an add. tableSize must be a power of two larger
// than the live count.
void StrokeMap::rebuild(std::size_t tableSize) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (alive_[i]) entries_[kept++] = entries_[i];
  entries_.resize(kept);
  alive_.assign(kept, 1);
  table_.assign(tableSize, kPixelEmpty);
  const std::size_t mask = tableSize - 1;
  for (std::size_t e = 0; e < kept; ++e) {
    std::size_t i = hashOf(entries_[e].x, entries_[e].y) & mask;
    while (table_[i] != kPixelEmpty) i = (i + 1) & mask;
    table_[i] = std::int32_t(e);
  }
  used_ = live_ = kept;
}

StrokePixel* StrokeMap::add(std::int32_t x, std::int32_t y) {
  if (contains(x, y)) return nullptr;
  // Gone slots count too, since they lengthen probes like live ones. The ninth pixel in a table of
  // 16 gives 18 > 16, and the new size doubles until it reaches 9 × 4 = 36, so 64. After many
  // erasures the table can stay the same size or shrink.
  if ((used_ + 1) * 2 > table_.size()) {
    std::size_t size = 16;
    while (size < (live_ + 1) * 4) size *= 2;
    rebuild(size);
  }
  const std::size_t mask = table_.size() - 1;
  std::size_t i = hashOf(x, y) & mask;
  while (table_[i] != kPixelEmpty) i = (i + 1) & mask;
  table_[i] = std::int32_t(entries_.size());
  // The colours are placeholders for the caller to fill in; appending keeps the entries in
  // painting order.
  entries_.push_back({0, 0, 1, x, y});
  alive_.push_back(1);
  ++live_;
  ++used_;
  return &entries_.back();
}

bool StrokeMap::erase(std::int32_t x, std::int32_t y) {
  const std::int64_t slot = slotOf(x, y);
  if (slot < 0) return false;
  alive_[std::size_t(table_[std::size_t(slot)])] = 0;
  // Marked gone, not empty: another pixel may have been stored further along the same probe, and
  // an empty slot here would hide it. The entry itself stays, so positions hold, and used_ is left
  // alone until a rebuild.
  table_[std::size_t(slot)] = kPixelGone;
  --live_;
  return true;
}

void StrokeMap::eraseAt(std::size_t i) {
  // The liveness test matters when a pixel was erased and added again: its old entry still carries
  // the coordinates, and erasing by them would remove the newer one.
  if (i < entries_.size() && alive_[i]) erase(entries_[i].x, entries_[i].y);
}

void StrokeMap::clear() {
  entries_.clear();
  alive_.clear();
  table_.clear();
  live_ = used_ = 0;
}

std::vector<StrokePixel> StrokeMap::pixels() const {
  std::vector<StrokePixel> out;
  out.reserve(live_);
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (alive_[i]) out.push_back(entries_[i]);
  return out;
}

void paint(platform::display::BitmapData& target, std::int32_t x, std::int32_t y, std::uint32_t color,
           std::int32_t size, bool snap, platform::geom::Rectangle& scratch) {
  if (size <= 1) {
    target.setPixel32(x, y, color);
    return;
  }
  // Integer half: size 3 at x 10 covers 9 to 11, size 4 covers 8 to 11.
  const std::int32_t half = size / 2;
  scratch.x = double(x) - half;
  scratch.y = double(y) - half;
  scratch.width = size;
  scratch.height = size;
  if (snap) {
    // Rounds to the nearest multiple of size. With size 4, x 11 gives 9, which goes to 8, and x 12
    // gives 10, which is halfway and goes up to 12.
    scratch.x = std::floor(scratch.x / size + 0.5) * size;
    scratch.y = std::floor(scratch.y / size + 0.5) * size;
  }
  target.fillRect(scratch, color);
}

void erase(platform::display::BitmapData& target, std::int32_t x, std::int32_t y, std::int32_t size) {
  if (size <= 1) {
    target.setPixel32(x, y, 0);
    return;
  }
  // A real half, unlike paint: size 3 at x 10 starts at 8.5, not 9.
  const double half = size / 2.0;
  target.fillRect({x - half, y - half, double(size), double(size)}, 0);
}

void merge(platform::display::BitmapData& image, const std::shared_ptr<platform::display::BitmapData>& buffer,
           std::int32_t dx, std::int32_t dy) {
  if (!buffer) return;
  const std::int64_t w = image.get_width(), h = image.get_height();
  // With one picture as both source and target, the loop below could read pixels it had just
  // written, so the whole job goes to a single copyPixels call.
  if (buffer.get() == &image) {
    image.copyPixels(buffer, image.get_rect(), platform::geom::Point(dx, dy), nullptr, {}, true);
    return;
  }
  const std::int64_t bw = buffer->get_width();
  // Buffer pixels (x, y) of the image-sized corner that land on the image.
  const std::int64_t x0 = std::max<std::int64_t>(0, -std::int64_t(dx));
  // Cut by the image, the buffer and the shifted image edge. For an image 100 wide and a buffer 80
  // wide, dx 30 gives columns 0 to 69 and dx -30 gives 30 to 79.
  const std::int64_t x1 = std::min({w, bw, w - dx});
  const std::int64_t y0 = std::max<std::int64_t>(0, -std::int64_t(dy));
  const std::int64_t y1 = std::min({h, std::int64_t(buffer->get_height()), h - dy});
  if (x0 >= x1 || y0 >= y1) return;
  const std::uint32_t* src = buffer->pixels().data();
  std::uint32_t* dst = nullptr;
  // The image pixels written here (the copies mark their own): only they count as changed, so that a stroke
  // of a few pixels sends a few pixels to the GPU.
  std::int64_t left = x1, top = y1, right = x0, bottom = y0;
  constexpr std::int64_t kChunk = 64;
  for (std::int64_t y = y0; y < y1; ++y) {
    const std::uint32_t* in = src + y * bw;
    for (std::int64_t x = x0; x < x1; ++x) {
      // Empty stretches are passed a chunk at a time (an OR the compiler vectorises).
      if ((x - x0) % kChunk == 0 && x + kChunk <= x1) {
        std::uint32_t any = 0;
        for (std::int64_t k = 0; k < kChunk; ++k) any |= in[x + k];
        if (any == 0) {
          // One less than the chunk, because the loop's own step adds the last pixel.
          x += kChunk - 1;
          continue;
        }
      }
      const std::uint32_t s = in[x];
      if (s == 0) continue;
      if ((s >> 24) == 0xFF) {
        // Fetched at the first opaque pixel, so a buffer without one never asks for write access
        // here. The 1 × 1 rectangle keeps the marked area small; the full area is reported after
        // the loop.
        if (!dst) dst = image.mutablePixels(platform::geom::Rectangle(double(x + dx), double(y + dy), 1, 1)).data();
        dst[(y + dy) * w + x + dx] = s;
        left = std::min(left, x);
        right = std::max(right, x + 1);
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
        continue;
      }
      // Gathers neighbouring partly transparent pixels so that one blending call serves the whole
      // run. It ends at an empty pixel, an opaque one or the clipped edge.
      std::int64_t end = x + 1;
      while (end < x1 && in[end] != 0 && (in[end] >> 24) != 0xFF) ++end;
      image.copyPixels(buffer, {double(x), double(y), double(end - x), 1}, platform::geom::Point(double(x + dx), double(y + dy)),
                       nullptr, {}, true);
      x = end - 1;
    }
  }
  // Without a direct write the bounds are still in their reversed starting state and must not be
  // used. They are in buffer coordinates, hence the shift by dx and dy.
  if (dst)
    image.markChanged({double(left + dx), double(top + dy), double(right - left), double(bottom - top)});
}

bool withinReach(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, std::int64_t width,
                 std::int64_t height) {
  // Both limits are included: for a side of 100, values from -16384 to 16484 pass.
  auto inside = [](std::int64_t v, std::int64_t side) { return v >= -kReach && v <= side + kReach; };
  return inside(x0, width) && inside(x1, width) && inside(y0, height) && inside(y1, height);
}

// bresenham walks the longer axis upwards, so a mostly horizontal segment drawn leftwards is still
// recorded from left to right. This sets the order in which cornerPass visits the pixels.
bool strokeSegment(platform::display::BitmapData& image, StrokeMap& path, std::int32_t x0, std::int32_t y0,
                   std::int32_t x1, std::int32_t y1, std::uint32_t color, std::int32_t size, bool snap,
                   platform::geom::Rectangle& scratch) {
  if (x0 == x1 && y0 == y1 && path.contains(x0, y0)) return false;
  bresenham(x0, y0, x1, y1, [&](std::int32_t x, std::int32_t y) {
    // add returns null for a pixel already held, so the joint of two segments is painted once. The
    // record is filled before paint, or the earlier colour would be read back as the new one.
    if (StrokePixel* record = path.add(x, y)) {
      *record = {color, image.getPixel32(x, y), size, x, y};
      paint(image, x, y, color, size, snap, scratch);
    }
  });
  return true;
}

void cornerPass(platform::display::BitmapData& image, StrokeMap& path, bool snap, platform::geom::Rectangle& scratch) {
  const std::size_t end = path.positions();
  for (std::size_t i = 0; i < end; ++i) {
    if (!path.liveAt(i)) continue;
    const StrokePixel o = path.at(i);
    // Widened so that adding or subtracting the brush size cannot overflow.
    const std::int64_t x = o.x, y = o.y, s = o.s;
    const bool up = path.contains(x, y - s), right = path.contains(x + s, y);
    const bool down = path.contains(x, y + s), left = path.contains(x - s, y);
    // With size 1 and pixels (0,0), (1,0), (1,1), the middle one has left and down, one pair, and
    // is removed. A straight run has no pair and stays; a T has two and a cross four, so junctions
    // stay as well.
    const int pairs = int(up && right) + int(right && down) + int(down && left) + int(left && up);
    if (pairs != 1) continue;
    paint(image, o.x, o.y, o.p, o.s, snap, scratch);
    // Erased during the walk, so the next corner no longer sees this neighbour and a staircase is
    // not stripped of both pixels of a step.
    path.eraseAt(i);
  }
}

void line(platform::display::BitmapData& target, std::int32_t x0, std::int32_t y0, std::int32_t x1,
          std::int32_t y1, std::uint32_t color, std::int32_t size, bool snap, platform::geom::Rectangle& scratch) {
  // Keeps no record: overlapping squares just write the same colour again.
  bresenham(x0, y0, x1, y1,
            [&](std::int32_t x, std::int32_t y) { paint(target, x, y, color, size, snap, scratch); });
}

void fillStart(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t width,
               std::int32_t height, std::int32_t& fx, std::int32_t& fy) {
  auto middle = [](std::int64_t a, std::int64_t b, std::int64_t side) {
    // The half is cut towards the first end, so 3 to 6 gives 4 but 6 to 3 gives 5. The upper limit
    // is applied before the lower one, so a side of 0 yields 0, not -1.
    return std::max<std::int64_t>(std::min<std::int64_t>(a + (b - a) / 2, side - 1), 0);
  };
  fx = std::int32_t(middle(x0, x1, width));
  fy = std::int32_t(middle(y0, y1, height));
}

void rectangle(platform::display::BitmapData& target, std::int32_t x0, std::int32_t y0, std::int32_t x1,
               std::int32_t y1, std::uint32_t color, std::int32_t size, bool fill, bool snap,
               platform::geom::Rectangle& scratch) {
  const std::int64_t left = std::min(x0, x1), right = std::max(x0, x1);
  const std::int64_t top = std::min(y0, y1), bottom = std::max(y0, y1);
  const std::int64_t margin = 2 * std::int64_t(size) + 2;
  const PixelPen pen{target, color, size, snap, scratch, margin};
  const std::int64_t w = target.get_width(), h = target.get_height();
  // Clipped to the picture plus the margin, so a huge box costs only as much as the picture's own
  // edge.
  for (std::int64_t x = std::max(left, -margin); x <= std::min(right, w + margin); ++x) {
    pen(x, top);
    pen(x, bottom);
  }
  // Stops above the bottom row, which the first loop has painted; a box one row high skips this
  // loop.
  for (std::int64_t y = std::max(top, -margin); y <= std::min(bottom - 1, h + margin); ++y) {
    pen(left, y);
    pen(right, y);
  }
  if (!fill) return;
  std::int32_t fx = 0, fy = 0;
  fillStart(x0, y0, x1, y1, target.get_width(), target.get_height(), fx, fy);
  target.floodFill(fx, fy, color);
}

bool ellipse(platform::display::BitmapData& target, std::int32_t x0, std::int32_t y0, std::int32_t x1,
             std::int32_t y1, std::uint32_t color, std::int32_t size, bool fill, bool snap,
             platform::geom::Rectangle& scratch) {
  const std::int64_t left = std::min(x0, x1), right = std::max(x0, x1);
  const std::int64_t top = std::min(y0, y1), bottom = std::max(y0, y1);
  // With an odd sum the centre goes to the upper half: 0 to 9 gives cx 5, rx 4 and oddX 1.
  // Mirrored columns are shifted by oddX, so column 5 pairs with 4 and 9 with 0. A box from 0 to
  // 10 has cx 5, rx 5 and needs no shift.
  const std::int64_t cx = pixelRound(double(left + right) / 2), cy = pixelRound(double(top + bottom) / 2);
  // 0 or 1 for any sum: a remainder of −1 for a negative odd sum would shift the left half right instead of
  // left, and a box reaching past the picture's left or top edge would come out lopsided.
  const std::int64_t oddX = (left + right) & 1, oddY = (top + bottom) & 1;
  const std::int64_t rx = right - cx, ry = bottom - cy;
  const std::int64_t w = target.get_width(), h = target.get_height();
  const std::int64_t m = 2 * std::int64_t(size) + 2;
  const PixelPen pen{target, color, size, snap, scratch, m};
  const std::int64_t dx = x1 > x0 ? std::int64_t(x1) - x0 : std::int64_t(x0) - x1;
  const std::int64_t dy = y1 > y0 ? std::int64_t(y1) - y0 : std::int64_t(y0) - y1;
  std::int32_t fx = 0, fy = 0;
  fillStart(x0, y0, x1, y1, target.get_width(), target.get_height(), fx, fy);

  if (size <= 1) {
    // Columns of the left half by angle, mirrored; only those whose pixels can reach the picture.
    pixelForEachIn(left, cx - 1, oddX - m, w + m + oddX, 2 * cx - w - m, 2 * cx + m, [&](std::int64_t x) {
      const double t = double(x - cx) / double(rx);
      // Reached with an odd sum: for 0 to 9 the first column gives -5 / 4 and is skipped. In a box
      // two pixels wide rx is 0, and the division gives minus infinity, which is skipped too.
      if (!(t >= -1 && t <= 1)) return;
      const std::int64_t y = pixelRound(double(cy) + double(ry) * std::sin(std::acos(t)));
      pen(x - oddX, y);
      pen(x - oddX, 2 * cy - y - oddY);
      pen(2 * cx - x, y);
      pen(2 * cx - x, 2 * cy - y - oddY);
    });
    // The same curve by rows, which closes the gaps the column pass leaves where the curve is
    // steep, and adds the middle columns it does not visit. The two windows are the rows whose
    // upper pixel, y - oddY, or mirrored pixel, 2 × cy - y, can reach the picture.
    pixelForEachIn(top, cy - 1, oddY - m, h + m + oddY, 2 * cy - h - m, 2 * cy + m, [&](std::int64_t y) {
      const double t = double(y - cy) / double(ry);
      if (!(t >= -1 && t <= 1)) return;
      const std::int64_t x = pixelRound(double(cx) + double(rx) * std::cos(std::asin(t)));
      pen(x, y - oddY);
      pen(2 * cx - x - oddX, y - oddY);
      pen(x, 2 * cy - y);
      pen(2 * cx - x - oddX, 2 * cy - y);
    });
    // A drag of at most one pixel in either direction has no inside to flood.
    if (!fill || dx <= 1 || dy <= 1) return false;
    target.floodFill(fx, fy, color);
    return true;
  }

  const double innerX = double(std::max<std::int64_t>(rx - size, 0));
  const double innerY = double(std::max<std::int64_t>(ry - size, 0));
  // When the brush is as thick as a radius there is no hole, so the inner test is skipped and the
  // whole disc is painted. This also keeps a zero inner axis out of the division below.
  const bool small = rx <= size || ry <= size;
  const double frx = double(rx), fry = double(ry);
  // Walks one quarter as offsets from the centre; each accepted offset is painted in all four
  // quarters. The windows keep offsets for which either mirrored side can reach the picture.
  pixelForEachIn(0, rx - 1, -m - cx, w + m - cx, cx - oddX - w - m, cx - oddX + m, [&](std::int64_t i) {
    pixelForEachIn(0, ry - 1, -m - cy, h + m - cy, cy - oddY - h - m, cy - oddY + m, [&](std::int64_t j) {
      if (i == 0 && j == 0) return;
      // A quarter turn for the middle column, where j / i would divide by zero.
      const double theta = i == 0 ? std::acos(0.0) : std::atan(double(j) / double(i));
      const double c = std::cos(theta), s = std::sin(theta);
      const double d = std::sqrt(double(i * i + j * j));
      // The ellipse's radius in this direction plus half a pixel. With radii 10 and 5, an angle of
      // 0 gives 50 / 5 + 0.5 = 10.5 and a quarter turn gives 5.5.
      const double outer = frx * fry / std::sqrt(fry * fry * c * c + frx * frx * s * s) + 0.5;
      if (!(d < outer)) return;
      if (!small) {
        // The same formula for the hole. With rx 10 and size 3 the inner axis is 7, so on the
        // horizontal axis offsets up to 7 fail against 7.5 and 8 and 9 are painted.
        const double inner = innerX * innerY / std::sqrt(innerY * innerY * c * c + innerX * innerX * s * s) + 0.5;
        if (!(d > inner)) return;
      }
      pen(cx + i, cy + j);
      pen(cx - i - oddX, cy + j);
      pen(cx + i, cy - j - oddY);
      pen(cx - i - oddX, cy - j - oddY);
    });
  });
  // Flooded only when the drag spans two brush widths each way, at least 8 for size 4. The result
  // stays false even then; true is kept for the thin fill.
  if (fill && dx >= 2 * std::int64_t(size) && dy >= 2 * std::int64_t(size)) target.floodFill(fx, fy, color);
  return false;
}

}  // namespace ui::imageeditor::v2::pixelops
