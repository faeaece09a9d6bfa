/*
 * Fits a caption, a horizontal slider and a read-out into one row, giving the slider whatever
 * width the other two leave.
 */
#include "widgets/components/HUISlider.hpp"

#include "widgets/components/Label.hpp"

namespace com::corvix::components {

std::shared_ptr<HUISlider> HUISlider::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                             double xpos, double ypos, const std::string& label,
                                             const platform::events::Listener& onChange) {
  return build<HUISlider>(parent, xpos, ypos, label, onChange);
}

HUISlider::HUISlider(const std::string& label) : UISlider(&sliderOf<HSlider>, label) {}

void HUISlider::init() {
  UISlider::init();
  // Comes after the base steps, so 200 × 18 is the size that stands when they have finished.
  setSize(200, 18);
}

void HUISlider::draw() {
  UISlider::draw();
  // With a caption 40 wide in a 200-wide row, the slider starts at 45 and is 100 wide.
  const double captionWidth = _label->get_width();
  _slider->set_x(captionWidth + 5);
  _slider->set_y(get_height() / 2 - _slider->get_height() / 2);
  // 50 for the read-out, 5 on either side of the slider.
  _slider->set_width(get_width() - captionWidth - 50 - 10);
  positionLabel();
}

// Reads the slider's place, so `draw` calls it last: 45 + 100 + 5 puts the read-out at 150.
void HUISlider::positionLabel() { _valueLabel->set_x(_slider->get_x() + _slider->get_width() + 5); }

}  // namespace com::corvix::components
