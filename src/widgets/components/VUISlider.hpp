#pragma once
// A labelled slider in a column: caption on top, vertical slider, read-out below, each centred; 20 × 146 unless
// sized, and never narrower than its caption.
#include "widgets/components/UISlider.hpp"

namespace com::corvix::components {

class VUISlider : public UISlider {
 public:
  static std::shared_ptr<VUISlider> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr,
                                           double xpos = 0, double ypos = 0, const std::string& label = "",
                                           const platform::events::Listener& onChange = {});
  explicit VUISlider(const std::string& label);  // use create()

  // Caption and read-out take the size of their texts; the three are stacked 5 pixels apart.
  void draw() override;
  // The stored width, or the caption's when that is wider.
  double get_width() const override;

 protected:
  void init() override;
  void positionLabel() override;
};

}  // namespace com::corvix::components
