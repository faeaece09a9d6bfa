#pragma once
#include <memory>

#include "platform/display/BitmapFilter.hpp"

namespace platform::display {

// Blurs the object: `quality` passes of a box blur `blurX` × `blurY` pixels wide (three passes come
// close to a Gaussian). Blur is kept in 0..255, quality in 0..15; quality 0 blurs nothing.
class BlurFilter : public BitmapFilter {
 public:
  explicit BlurFilter(double blurX = 4, double blurY = 4, int quality = 1);
  std::shared_ptr<BitmapFilter> clone() const override;

  double get_blurX() const { return blurX_; }
  void set_blurX(double v);
  double get_blurY() const { return blurY_; }
  void set_blurY(double v);
  int get_quality() const { return quality_; }
  void set_quality(int v);

 private:
  double blurX_ = 4;
  double blurY_ = 4;
  int quality_ = 1;
};

// The shared value limits of the blur-based filters.
double clampFilterBlur(double v);
int clampFilterQuality(int v);
double clampFilterStrength(double v);
double clampFilterAlpha(double v);

}  // namespace platform::display
