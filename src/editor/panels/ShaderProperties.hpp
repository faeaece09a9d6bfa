#pragma once
// The Shader block's panel: the effect from a list, what it covers from six radio buttons, and up to five
// number rows of the effect's settings. The rows are made once and re-captioned and re-ranged for each effect;
// every edit goes into the block at once, the numbers as a new settings list pushed into the running effect.
#include <memory>
#include <string>
#include <vector>

#include "editor/forms/FormPanel.hpp"

namespace com::corvix::components {
class HBox;
class Label;
class NumericStepper;
class VBox;
}  // namespace com::corvix::components

namespace ui::nodeproperties {

class ShaderProperties : public forms::FormPanel {
 public:
  static constexpr std::size_t ROWS = 5;

  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);

  void populate() override;

  // Shows the rows of the block's effect with the block's values, then asks the host to lay out again.
  void syncType();
  // The rows' values, all five in row order, as the block's new settings.
  void step();

  std::shared_ptr<com::corvix::components::VBox> settingsVBox;
  std::vector<std::shared_ptr<com::corvix::components::HBox>> hboxes;
  std::vector<std::shared_ptr<com::corvix::components::Label>> labels;
  std::vector<std::shared_ptr<com::corvix::components::NumericStepper>> steppers;

 private:
  void hideSettings();
  std::string shownType_;
};

}  // namespace ui::nodeproperties
