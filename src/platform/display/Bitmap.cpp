/*
 * Draws one picture as a display object, working on copies of the session's matrix and style, so
 * the session keeps its own. Without a picture nothing is drawn, there are no bounds and no point
 * hits. Changing the picture or its smoothing marks the object for redrawing.
 */
#include "platform/display/Bitmap.hpp"

#include <cmath>

#include "platform/display/BitmapData.hpp"
#include "platform/render/RenderSession.hpp"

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

void Bitmap::render(render::RenderSession& session) const {
  if (!bitmapData_ || bitmapData_->get_width() <= 0 || bitmapData_->get_height() <= 0) return;
  geom::Matrix m = session.matrix();
  // Snapping puts texels on whole pixels; AUTO only when the picture is neither scaled nor turned.
  const bool plain = std::abs(m.a - 1) < 1e-3 && std::abs(m.d - 1) < 1e-3 && std::abs(m.b) < 1e-3 && std::abs(m.c) < 1e-3;
  if (pixelSnapping_ == PixelSnapping::ALWAYS || (pixelSnapping_ == PixelSnapping::AUTO && plain)) {
    // A nearly plain matrix becomes exactly plain, so a scale of 1.0005 cannot make texels drift
    // off the pixel grid. With ALWAYS, a scaled or turned picture keeps its shape and only its
    // origin is rounded: tx 10.4 becomes 10.
    if (plain) {
      m.a = m.d = 1;
      m.b = m.c = 0;
    }
    m.tx = std::round(m.tx);
    m.ty = std::round(m.ty);
  }
  render::DrawStyle style = session.style();
  style.smoothing = smoothing_;
  session.drawBitmap(*bitmapData_, m, style);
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
