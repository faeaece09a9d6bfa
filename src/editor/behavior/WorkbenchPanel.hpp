#pragma once
// The coloured backdrop behind the behaviour canvas; it fades its background only, never its children.
#include <memory>

#include "widgets/components/Panel.hpp"

namespace ui {

class WorkbenchPanel : public com::corvix::components::Panel {
 public:
  static std::shared_ptr<WorkbenchPanel> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                                double x = 0, double y = 0, double alpha = 1);
  WorkbenchPanel(int width, int height, const std::shared_ptr<com::corvix::components::NineSlice>& slices);  // use create()
  // Fades the background's tile layer over 0.5 s.
  void setAlpha(double alpha);
  // The background's alpha once the running fade ends.
  double get_faceAlpha() const { return faceAlpha_; }

 private:
  double faceAlpha_ = 1;
};

}  // namespace ui
