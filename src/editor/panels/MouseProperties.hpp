#pragma once
// The input triggers' panels: MouseClick (button, clicks anywhere, transparent pixels), MouseMove (screen or
// game coordinates) and Controller (controller number, input, repeating). The mouse panels write at commit,
// which a radio button click runs at once; the controller panel writes each change at once.
#include <memory>

#include "editor/forms/FormPanel.hpp"

namespace ui::nodeproperties {

class MouseClickProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class MouseMoveProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class ControllerProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);

  void populate() override;
  // "Repeating" is offered for buttons only; otherwise it shows unticked (the block keeps its own).
  void checkRepeat();
};

}  // namespace ui::nodeproperties
