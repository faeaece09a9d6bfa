#pragma once
// Lines its children up left to right. A hidden child is skipped: it keeps its place and adds nothing.
// Every layout ends with a "resize" event, so a vertical box holding it lays out again.
#include <memory>

#include "widgets/components/Box.hpp"

namespace com::corvix::components {

class HBox : public Box {
 public:
  static constexpr const char* TOP = "top";
  static constexpr const char* BOTTOM = "bottom";
  static constexpr const char* MIDDLE = "middle";

  static std::shared_ptr<HBox> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr,
                                      double xpos = 0, double ypos = 0);
  HBox();  // use create()
};

}  // namespace com::corvix::components
