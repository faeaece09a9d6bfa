#pragma once
// The Expression block's panel: its label, the number of inputs with a row for each input's start value
// (rows beyond the number hidden, keeping their values), and the formula, which the block compiles itself.
#include <memory>

#include "editor/forms/FormPanel.hpp"

namespace ui::nodeproperties {

class ExpressionProperties : public forms::FormPanel {
 public:
  static constexpr std::int32_t HEIGHT = 160;
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

}  // namespace ui::nodeproperties
