#pragma once
// A labelled slider in a row: caption, horizontal slider, read-out; 200 × 18 unless sized.
#include "widgets/components/UISlider.hpp"

namespace com::corvix::components {

class HUISlider : public UISlider {
 public:
  static std::shared_ptr<HUISlider> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr,
                                           double xpos = 0, double ypos = 0, const std::string& label = "",
                                           const platform::events::Listener& onChange = {});
  explicit HUISlider(const std::string& label);  // use create()

  // The slider after the caption, centred across; the read-out after the slider.
  void draw() override;

 protected:
  void init() override;
  void positionLabel() override;
};

}  // namespace com::corvix::components
