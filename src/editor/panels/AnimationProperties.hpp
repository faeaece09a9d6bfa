#pragma once
// The Animation block's panel: one of the animations of the class's image, whether it loops, whether it stays
// on its last frame, and its priority; every change goes into the block at once and the commit writes the
// boxes and the priority once more.
#include <memory>

#include "editor/forms/FormPanel.hpp"

namespace ui::nodeproperties {

class AnimationProperties : public forms::FormPanel {
 public:
  static constexpr const char* PROMPT = "Pick Animation";

  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

}  // namespace ui::nodeproperties
