#include "platform/display/Bitmap.hpp"

#include "platform/display/BitmapData.hpp"

namespace platform::display {

Bitmap::Bitmap(std::shared_ptr<BitmapData> bitmapData, PixelSnapping pixelSnapping, bool smoothing)
    : bitmapData_(std::move(bitmapData)), pixelSnapping_(pixelSnapping), smoothing_(smoothing) {}

Bitmap::~Bitmap() = default;

void Bitmap::set_bitmapData(const std::shared_ptr<BitmapData>& bd) {
  bitmapData_ = bd;
  setRenderDirty();
}

void Bitmap::set_smoothing(bool s) {
  smoothing_ = s;
  setRenderDirty();
}

bool Bitmap::ownBounds(geom::Rectangle& out, bool) const {
  if (!bitmapData_) return false;
  out = bitmapData_->get_rect();
  return true;
}

bool Bitmap::hitTestOwn(double localX, double localY, bool) const {
  return bitmapData_ && bitmapData_->get_rect().contains(localX, localY);
}

}  // namespace platform::display
