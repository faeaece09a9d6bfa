#pragma once
// The panels of the multiplayer blocks: Shared (its label and start value), Player Count (whether only this
// level's players count) and Player Check (nothing beyond the notes).
#include <memory>

#include "editor/forms/FormPanel.hpp"

namespace ui::nodeproperties {

class SharedValueProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class PlayerCountProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class PlayerCheckProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

}  // namespace ui::nodeproperties
