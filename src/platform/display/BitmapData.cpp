#include "platform/display/BitmapData.hpp"

#include <algorithm>
#include <cmath>

#include "platform/system/Trace.hpp"

namespace platform::display {

BitmapData::BitmapData(int width, int height, bool transparent, std::uint32_t fillColor) : transparent_(transparent) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
      std::int64_t(width) * height > kMaxPixels) {
    TRACE("ERROR - invalid bitmap size " + std::to_string(width) + " x " + std::to_string(height));
    return;
  }
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), forceAlpha(fillColor));
}

BitmapData::~BitmapData() = default;

std::uint32_t BitmapData::getPixel32(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

std::uint32_t BitmapData::getPixel(int x, int y) const { return getPixel32(x, y) & 0xFFFFFF; }

void BitmapData::setPixel32(int x, int y, std::uint32_t argb) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] =
      forceAlpha(argb);
  ++version_;
}

void BitmapData::setPixel(int x, int y, std::uint32_t rgb) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  auto& p = pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
  p = (p & 0xFF000000u) | (rgb & 0xFFFFFFu);
  ++version_;
}

void BitmapData::fillRect(const geom::Rectangle& rect, std::uint32_t argb) {
  if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) || !std::isfinite(rect.height))
    return;
  // Whole pixels: the rectangle's edges are truncated toward the picture.
  double l = std::max(0.0, std::floor(rect.x)), t = std::max(0.0, std::floor(rect.y));
  double r = std::min<double>(width_, std::floor(rect.x + rect.width));
  double b = std::min<double>(height_, std::floor(rect.y + rect.height));
  if (r <= l || b <= t) return;
  std::uint32_t c = forceAlpha(argb);
  for (int y = int(t); y < int(b); ++y) {
    auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_;
    std::fill(row + static_cast<std::ptrdiff_t>(l), row + static_cast<std::ptrdiff_t>(r), c);
  }
  ++version_;
}

std::shared_ptr<BitmapData> BitmapData::clone() const {
  if (width_ == 0 || height_ == 0) {
    auto empty = std::make_shared<BitmapData>(1, 1, transparent_, 0);
    empty->dispose();
    return empty;
  }
  auto copy = std::make_shared<BitmapData>(width_, height_, transparent_, 0);
  copy->pixels_ = pixels_;
  return copy;
}

void BitmapData::dispose() {
  pixels_.clear();
  pixels_.shrink_to_fit();
  width_ = height_ = 0;
  disposed_ = true;
  ++version_;
}

}  // namespace platform::display
