#pragma once
// The panel of the HUD Label block: text, colour, font, size, alignment, border (none, outline or shadow) with
// its colour and weight, and the widest line. Every row writes at once, so the label on the HUD follows it.
#include <memory>

#include "editor/forms/FormPanel.hpp"

namespace ui::nodeproperties {

class LabelProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  // What the text area shows for a label without text; the commit stores it.
  static constexpr const char* NO_TEXT = "Type Here";
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);

  // The text once more, then the grid's interface layer flashes.
  void commit() override;
};

}  // namespace ui::nodeproperties
