#pragma once
// The panels of the two Ease blocks. Both hold every edit in their widgets until the pop-up commits: the first
// version's curve and length in frames, the second's curve, its in/out variant, seconds, start and end values
// and the smart-rotation flag.
#include <memory>

#include "editor/forms/FormPanel.hpp"

namespace ui::nodeproperties {

class EaseProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
  void populate() override;
};

class Ease2Properties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
  void populate() override;
};

}  // namespace ui::nodeproperties
