#pragma once
// A value between 0 and a maximum shown as a bar over a track. The bar's fill is drawn at full length and
// shown at value / maximum by its horizontal scale, so a new value costs one scale and never a redraw.
#include <memory>

#include "widgets/components/Component.hpp"

namespace platform::display {
class Sprite;
}

namespace com::corvix::components {

class ProgressBar : public Component {
 public:
  static std::shared_ptr<ProgressBar> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr, double xpos = 0,
      double ypos = 0);
  ProgressBar();  // use create()
  ~ProgressBar() override;

  // Track over the box, the fill one pixel inside it, then the scale.
  void draw() override;
  // The bar's scale from value / maximum. A ratio that is not a finite number (as with a maximum of 0)
  // shows an empty bar.
  void update();

  double get_value() const { return _value; }
  // Kept at or below the maximum; a negative value mirrors the bar left of its start. Returns the argument.
  // A value that is not a number is traced and ignored.
  double set_value(double v);
  double get_maximum() const { return _max; }
  // Lowers the value to the new maximum when it is above it; never raises it. Returns the argument.
  double set_maximum(double m);

  const std::shared_ptr<platform::display::Sprite>& get_back() const { return _back; }
  const std::shared_ptr<platform::display::Sprite>& get_bar() const { return _bar; }

 protected:
  // 100 × 10 unless resized.
  void init() override;
  void addChildren() override;

  std::shared_ptr<platform::display::Sprite> _back;
  std::shared_ptr<platform::display::Sprite> _bar;
  double _value = 0.0;
  double _max = 1.0;
};

}  // namespace com::corvix::components
