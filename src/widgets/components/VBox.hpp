#pragma once
// Stacks its children top to bottom. A hidden child takes the place of the next visible one and adds no
// height, but still counts for the gaps and the width. Announces nothing when it lays out.
#include <memory>

#include "widgets/components/Box.hpp"

namespace com::corvix::components {

class VBox : public Box {
 public:
  static constexpr const char* LEFT = "left";
  static constexpr const char* RIGHT = "right";
  static constexpr const char* CENTER = "center";

  static std::shared_ptr<VBox> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr,
                                      double xpos = 0, double ypos = 0);
  VBox();  // use create()
};

}  // namespace com::corvix::components
