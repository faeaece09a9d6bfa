#pragma once
// The panels of the logic blocks that hold one piece of state: Number (start value, label, rounding), Switch
// (start position, value kind) and Toggle (loop, start output).
#include <memory>

#include "editor/forms/FormPanel.hpp"

namespace ui::nodeproperties {

class ValueProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class SwitchProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class FlipFlopProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

}  // namespace ui::nodeproperties
