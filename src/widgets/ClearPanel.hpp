#pragma once
// A transparent panel that clips its content to its own size: no face, no shadow (the body of the
// behaviour-graph window).
#include <memory>

#include "widgets/components/Panel.hpp"

namespace ui {

class ClearPanel : public com::corvix::components::Panel {
 public:
  static std::shared_ptr<ClearPanel> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr, double xpos = 0,
      double ypos = 0, double a = 1);
  explicit ClearPanel(double a);  // use create()

  // Kept for the owner; the panel draws nothing with it.
  const double a;

  // Hides the face and clips the content to the panel's size; the panel's own drawing does not run.
  void draw() override;
};

}  // namespace ui
