#pragma once
#include <memory>

#include "platform/display/DisplayObject.hpp"

namespace platform::display {

class BitmapData;

enum class PixelSnapping { NEVER, AUTO, ALWAYS };

// Shows a BitmapData (which may be shared with other bitmaps and swapped at any time).
// Its bounds and pointer area are the picture's rectangle.
class Bitmap : public DisplayObject {
 public:
  explicit Bitmap(std::shared_ptr<BitmapData> bitmapData = nullptr, PixelSnapping pixelSnapping = PixelSnapping::AUTO,
                  bool smoothing = false);
  ~Bitmap() override;

  const std::shared_ptr<BitmapData>& get_bitmapData() const { return bitmapData_; }
  void set_bitmapData(const std::shared_ptr<BitmapData>& bd);
  PixelSnapping get_pixelSnapping() const { return pixelSnapping_; }
  void set_pixelSnapping(PixelSnapping p) { pixelSnapping_ = p; }
  bool get_smoothing() const { return smoothing_; }
  void set_smoothing(bool s);
  void render(render::RenderSession& session) const override;

 protected:
  bool ownBounds(geom::Rectangle& out, bool withStroke) const override;
  bool hitTestOwn(double localX, double localY, bool shapeFlag) const override;

 private:
  std::shared_ptr<BitmapData> bitmapData_;
  PixelSnapping pixelSnapping_;
  bool smoothing_;
};

using BitmapPtr = std::shared_ptr<Bitmap>;

}  // namespace platform::display
