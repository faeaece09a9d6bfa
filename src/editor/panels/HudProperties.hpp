#pragma once
// The panels of three HUD blocks: Bar (current and largest value, redrawn at once, and its two colours),
// Cursor (nothing of its own) and Alert (title, body and button caption at commit, three colours at once; the
// pop-up shows while the panel is open).
#include <memory>

#include "editor/forms/FormPanel.hpp"

namespace ui::nodeproperties {

class BarProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static constexpr std::int32_t HEIGHT = 190;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class CursorProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);
};

class AlertProperties : public forms::FormPanel {
 public:
  using FormPanel::FormPanel;
  static constexpr std::int32_t HEIGHT = 190;
  static const forms::Table& form();
  static std::shared_ptr<PropertyLayout> create(const logic::NodePtr& node);

  // Hides the pop-up, then the texts and the colours once more.
  void commit() override;
};

}  // namespace ui::nodeproperties
