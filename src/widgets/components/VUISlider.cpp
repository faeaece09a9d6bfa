/*
 * Arranges caption, slider and read-out in a column. The draw method settles both label sizes
 * first, gives the slider the height left between them, and places the read-out last because its y
 * depends on the slider's. The base also calls positionLabel after a value change, which sets the
 * read-out's x without a full draw.
 */
#include "widgets/components/VUISlider.hpp"

#include <algorithm>

#include "widgets/components/Label.hpp"

namespace com::corvix::components {

std::shared_ptr<VUISlider> VUISlider::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                             double xpos, double ypos, const std::string& label,
                                             const platform::events::Listener& onChange) {
  return build<VUISlider>(parent, xpos, ypos, label, onChange);
}

VUISlider::VUISlider(const std::string& label) : UISlider(&sliderOf<VSlider>, label) {}

void VUISlider::init() {
  UISlider::init();
  setSize(20, 146);
}

double VUISlider::get_width() const { return _label ? std::max(_width, _label->get_width()) : _width; }

void VUISlider::draw() {
  UISlider::draw();
  _label->set_autoSize(true);
  _valueLabel->set_autoSize(true);
  _label->drawNow();
  _valueLabel->drawNow();
  const double width = get_width();
  _label->set_x(width / 2 - _label->get_width() / 2);
  _slider->set_x(width / 2 - _slider->get_width() / 2);
  _slider->set_y(_label->get_height() + 5);
  // The 10 is the two gaps of 5: at height 146 with both labels 18 high, the slider gets 146 - 18
  // - 18 - 10 = 100.
  _slider->set_height(get_height() - _label->get_height() - _valueLabel->get_height() - 10);
  positionLabel();
  _valueLabel->set_y(_slider->get_y() + _slider->get_height() + 5);
}

void VUISlider::positionLabel() {
  _valueLabel->set_x(get_width() / 2 - _valueLabel->get_width() / 2);
}

}  // namespace com::corvix::components
