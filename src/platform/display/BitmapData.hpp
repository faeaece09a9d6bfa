#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/geom/Rectangle.hpp"

namespace platform::display {

// A picture in memory: ARGB pixels (not premultiplied), row by row from the top left.
// Reads outside the picture give 0; writes outside are ignored.
class BitmapData {
 public:
  // The largest side and pixel count accepted; larger or non-positive sizes give an empty picture
  // with a trace.
  static constexpr int kMaxSide = 16384;
  static constexpr std::int64_t kMaxPixels = 16384LL * 16384LL;

  BitmapData(int width, int height, bool transparent = true, std::uint32_t fillColor = 0xFFFFFFFF);
  ~BitmapData();
  BitmapData(const BitmapData&) = delete;
  BitmapData& operator=(const BitmapData&) = delete;

  int get_width() const { return width_; }
  int get_height() const { return height_; }
  bool get_transparent() const { return transparent_; }
  geom::Rectangle get_rect() const { return {0, 0, double(width_), double(height_)}; }

  // RGB without alpha.
  std::uint32_t getPixel(int x, int y) const;
  std::uint32_t getPixel32(int x, int y) const;
  // Keeps the pixel's alpha.
  void setPixel(int x, int y, std::uint32_t rgb);
  // An opaque picture keeps alpha 0xFF.
  void setPixel32(int x, int y, std::uint32_t argb);
  void fillRect(const geom::Rectangle& rect, std::uint32_t argb);
  std::shared_ptr<BitmapData> clone() const;
  // Frees the pixels; the picture is then 0 × 0.
  void dispose();
  bool isDisposed() const { return disposed_; }

  // No-op brackets around batches of pixel writes; kept for callers that use them.
  void lock() {}
  void unlock() {}

  const std::vector<std::uint32_t>& pixels() const { return pixels_; }
  std::vector<std::uint32_t>& mutablePixels() { ++version_; return pixels_; }
  // Changes whenever the pixels change, so a renderer knows to upload them again.
  std::uint64_t get_version() const { return version_; }
  void markChanged() { ++version_; }

 private:
  std::uint32_t forceAlpha(std::uint32_t argb) const { return transparent_ ? argb : (argb | 0xFF000000u); }

  int width_ = 0;
  int height_ = 0;
  bool transparent_ = true;
  bool disposed_ = false;
  std::vector<std::uint32_t> pixels_;
  std::uint64_t version_ = 0;
};

using BitmapDataPtr = std::shared_ptr<BitmapData>;

}  // namespace platform::display
