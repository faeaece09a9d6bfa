#pragma once
// The themed body of a pop-up: a panel on the theme's dark slices (very dark for a dark pop-up), without
// a shadow.
#include <memory>

#include "widgets/components/Panel.hpp"

namespace ui {

class PopUpPanel : public com::corvix::components::Panel {
 public:
  static std::shared_ptr<PopUpPanel> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr, double xpos = 0,
      double ypos = 0, int width = 100, int height = 100, bool dark = false);
  PopUpPanel(int width, int height, bool dark);  // use create()
};

}  // namespace ui
